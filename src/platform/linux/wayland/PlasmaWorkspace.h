#pragma once
// The workspace on KDE Plasma, from KWin's window management: the program of the active window,
// bringing a program's window back, and the screens from the compositor's outputs. KWin counts in
// logical pixels from the desktop's top-left corner, y down, as the core does.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/linux/system/DesktopEntries.h"
#include "platform/linux/system/LinuxWorkspace.h"
#include "platform/linux/wayland/PlasmaWindows.h"
#include "platform/linux/wayland/WaylandOutputs.h"

namespace linuxlayer {

class PlasmaWorkspace final : public LinuxWorkspace {
public:
    // `wayland` and `windows` must outlive this.
    PlasmaWorkspace(WaylandConnection& wayland, PlasmaWindows& windows);

    std::optional<platform::Application> frontmostApplication() override;
    void activate(const platform::Application& app) override;
    // No panel tells a client what it keeps for itself: each screen's visible frame is all of it.
    std::vector<platform::Screen> screens() override;
    std::optional<platform::Screen> mainScreen() override;
    // KWin lets no client ask where the pointer is: this is the centre of the main screen, so that
    // the pointer's screen is the one the user works on.
    platform::Point mouseLocation() override;

private:
    bool hasWindow(const platform::Application& app) override;

    PlasmaWindows& windows_;
    WaylandOutputs outputs_;
    DesktopEntries entries_;
    // The window (its uuid) each program was last seen in front with, to bring back that same one.
    std::map<std::pair<std::int64_t, std::string>, std::string> lastWindow_;
};

}  // namespace linuxlayer
