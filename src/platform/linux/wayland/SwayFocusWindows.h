#pragma once
// The window system's part of the AT-SPI focus reader on sway, from its tree: the program of the
// focused window, sway's windows as stand-ins, and the window's place on the desktop. On Wayland a
// program knows nothing of where its window is, so what it reports as screen coordinates counts
// from its window's corner, in the logical pixels sway counts in too.
#include "platform/linux/atspi/FocusWindows.h"
#include "platform/linux/wayland/SwayIpc.h"

namespace linuxlayer {

class SwayFocusWindows final : public FocusWindows {
public:
    // `ipc` must outlive this and every stand-in it made.
    explicit SwayFocusWindows(SwayIpc& ipc);

    std::optional<std::int64_t> focusedPid() override;
    std::optional<platform::Element> focusedStandIn() override;
    std::optional<platform::Element> activeStandIn(std::int64_t pid) override;
    // Moved by the corner of the program's window: its focused one where it has the focus.
    // Xwayland's programs report where they are, as on X.
    platform::Rect toDesktop(const platform::Rect& reported, std::optional<std::int64_t> pid,
                             const std::optional<platform::Rect>& window) override;

private:
    // A copy of the focused window's node, since the tree it came from is gone on return.
    std::optional<nlohmann::json> focusedView();
    std::optional<platform::Element> standIn(const nlohmann::json& view);

    SwayIpc& ipc_;
};

}  // namespace linuxlayer
