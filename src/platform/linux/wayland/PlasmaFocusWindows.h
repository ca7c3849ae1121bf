#pragma once
// The window system's part of the AT-SPI focus reader on KDE Plasma, from KWin's window management:
// the program of the active window, KWin's windows as stand-ins, and the window's place on the
// desktop. On Wayland a program knows nothing of where its window is, so what it reports as screen
// coordinates counts from its window's corner, in the logical pixels KWin counts in too.
#include "platform/linux/atspi/FocusWindows.h"
#include "platform/linux/wayland/PlasmaWindows.h"

namespace linuxlayer {

// Where the corner of a window's surface lies, from the frame KWin gives (with its decoration) and
// the surface's size as the program reports it: the decoration taken as borders of one width on
// the sides and the bottom and a title bar on top. A surface larger than the frame has client-side
// shadows around it, taken as alike on every side.
platform::Point surfaceCorner(const platform::Rect& frame, const std::optional<platform::Rect>& surface);

class PlasmaFocusWindows final : public FocusWindows {
public:
    // `windows` must outlive this and every stand-in it made.
    explicit PlasmaFocusWindows(PlasmaWindows& windows);

    std::optional<std::int64_t> focusedPid() override;
    std::optional<platform::Element> focusedStandIn() override;
    std::optional<platform::Element> activeStandIn(std::int64_t pid) override;
    // Moved by the corner of the program's window: its active one where it has the focus, else the
    // one it had active last. A program that reports its window away from the corner of the desktop
    // knows where it is: an X program under Xwayland, as on X.
    platform::Rect toDesktop(const platform::Rect& reported, std::optional<std::int64_t> pid,
                             const std::optional<platform::Rect>& window) override;

private:
    platform::Element standIn(const std::string& uuid);

    PlasmaWindows& windows_;
};

}  // namespace linuxlayer
