#pragma once
// The workspace on a Wayland compositor that tells other programs nothing of its windows (GNOME's
// mutter; Hyprland, labwc and others without an interface of ours): the program in front is the
// one whose window the accessibility bus calls active, and the screens are the compositor's
// outputs. No program may bring another's window to the front there.
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/system/DesktopEntries.h"
#include "platform/linux/system/LinuxWorkspace.h"
#include "platform/linux/wayland/WaylandOutputs.h"

namespace linuxlayer {

class AtspiWorkspace final : public LinuxWorkspace {
public:
    // `wayland` must outlive this.
    explicit AtspiWorkspace(WaylandConnection& wayland);

    std::optional<platform::Application> frontmostApplication() override;
    // Nothing to ask for: whether the program is back in front shows all the same.
    void activate(const platform::Application& app) override;
    std::vector<platform::Screen> screens() override;
    // The first output: the compositor says neither where the active window is nor where the pointer is.
    std::optional<platform::Screen> mainScreen() override;
    platform::Point mouseLocation() override;

private:
    // The accessibility bus names each program by its process: without one there is nothing to look for.
    bool hasWindow(const platform::Application&) override { return false; }

    WaylandOutputs outputs_;
    DesktopEntries entries_;
};

}  // namespace linuxlayer
