#pragma once
// The real Linux desktop behind the ports. Construct it first in main: it blocks the termination
// signals before any thread starts, so they reach the main thread only.
#include <memory>

#include "platform/Desktop.h"

namespace linuxlayer {

class LinuxDesktop {
public:
    LinuxDesktop(int& argc, char** argv);
    ~LinuxDesktop();

    platform::Desktop& desktop();
    // Runs the Qt loop until the run loop's stop().
    void run();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace linuxlayer
