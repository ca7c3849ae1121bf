#pragma once
// The workspace on GNOME's mutter, which tells no other program of its windows: the program in
// front is the one whose window the accessibility bus calls active, and the screens are the
// compositor's outputs. Mutter lets no program bring another's window to the front.
#include <optional>
#include <string>
#include <vector>

#include "platform/Workspace.h"
#include "platform/linux/system/DesktopEntries.h"
#include "platform/linux/wayland/WaylandOutputs.h"

namespace linuxlayer {

class MutterWorkspace final : public platform::Workspace {
public:
    // `wayland` must outlive this.
    explicit MutterWorkspace(WaylandConnection& wayland);

    std::optional<platform::Application> frontmostApplication() override;
    bool isTerminated(const platform::Application& app) override;
    // Nothing to ask for: whether the program is back in front shows all the same.
    void activate(const platform::Application& app) override;
    std::vector<platform::Screen> screens() override;
    // The first output: mutter says neither where the active window is nor where the pointer is.
    std::optional<platform::Screen> mainScreen() override;
    platform::Point mouseLocation() override;
    std::string temporaryDirectory() override;

private:
    WaylandOutputs outputs_;
    DesktopEntries entries_;
};

}  // namespace linuxlayer
