#pragma once
// The real Linux desktop behind the ports, one folder per concern beside this file. The services
// that depend on the display server take their backend at start: wayland/ where the compositor
// offers it, x11/ otherwise.
// Construct it first in main: it blocks the termination signals before any thread starts, so they
// reach the main thread only.
#include <functional>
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
    // Qt ends the process on its own (exit(1)) when the X server goes away. `lastWords` then runs
    // first, on the main thread, and the process exits with 0 after it; it never runs once the
    // loop has ended normally.
    void onAbruptExit(std::function<void()> lastWords);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace linuxlayer
