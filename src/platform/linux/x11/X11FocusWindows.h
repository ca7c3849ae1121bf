#pragma once
// The window system's part of the AT-SPI focus reader on X11: the program of the X input focus,
// plain X windows as stand-ins, and the unit each program reports in, told by where its window
// lands on X.
#include "platform/linux/atspi/FocusWindows.h"

namespace linuxlayer {

class XcbConnection;
class X11Workspace;

class X11FocusWindows final : public FocusWindows {
public:
    // Both must outlive this and every stand-in it made.
    X11FocusWindows(XcbConnection& x, X11Workspace& workspace);

    std::optional<std::int64_t> focusedPid() override;
    std::optional<platform::Element> focusedStandIn() override;
    std::optional<platform::Element> activeStandIn(std::int64_t pid) override;
    // Into the logical pixels of the root window.
    platform::Rect toDesktop(const platform::Rect& reported, std::optional<std::int64_t> pid,
                             const std::optional<platform::Rect>& window) override;

private:
    XcbConnection& x_;
    X11Workspace& workspace_;
};

}  // namespace linuxlayer
