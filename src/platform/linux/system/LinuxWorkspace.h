#pragma once
// What the workspaces of every window system share: a program has ended once its process has,
// or, where no process is known, once its window is gone; temporary files go to the user's
// runtime directory.
#include <string>

#include "platform/Workspace.h"

namespace linuxlayer {

class LinuxWorkspace : public platform::Workspace {
public:
    bool isTerminated(const platform::Application& app) final;
    std::string temporaryDirectory() final;

protected:
    // Whether the window system still shows a window of a program whose process is not known.
    virtual bool hasWindow(const platform::Application& app) = 0;
};

}  // namespace linuxlayer
