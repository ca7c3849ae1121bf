#pragma once
// The workspace on sway, from its IPC: the program of the focused window in `get_tree`, bringing
// a program's window back by a focus command, and the screens from `get_outputs`. Sway counts in
// logical pixels from the layout's top-left corner, y down, as the core does.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/linux/system/DesktopEntries.h"
#include "platform/linux/system/LinuxWorkspace.h"
#include "platform/linux/wayland/SwayIpc.h"

namespace linuxlayer {

class SwayWorkspace final : public LinuxWorkspace {
public:
    // `ipc` must outlive this.
    explicit SwayWorkspace(SwayIpc& ipc);

    std::optional<platform::Application> frontmostApplication() override;
    void activate(const platform::Application& app) override;
    std::vector<platform::Screen> screens() override;
    std::optional<platform::Screen> mainScreen() override;
    // Sway lets no client ask where the pointer is: this is the centre of the focused output, so
    // that the pointer's screen is the one the user works on.
    platform::Point mouseLocation() override;

private:
    bool hasWindow(const platform::Application& app) override;
    // The active outputs with the output that has the focus, or none.
    std::pair<std::vector<platform::Screen>, std::optional<platform::Screen>> outputs();
    // Runs a command; false when sway refused it or did not answer.
    bool run(const std::string& command);

    SwayIpc& ipc_;
    DesktopEntries entries_;
    // The window (sway's container id) each program was last seen in front with, to bring back
    // that same window.
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> lastWindow_;
};

}  // namespace linuxlayer
