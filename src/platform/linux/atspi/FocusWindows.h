#pragma once
// What the accessibility bus leaves to the window system, for the AT-SPI focus reader: which
// program has the keyboard focus, where the rectangles a program reports lie on the desktop, and a
// window to stand in for the focused element of a program that exposes none. X11 and each Wayland
// compositor answer these their own way.
#include <cstdint>
#include <optional>

#include "platform/FocusReader.h"

namespace linuxlayer {

// A window as the focused element of a program without accessibility.
class WindowStandIn : public platform::AccessibleElement {
public:
    // False once the window is gone.
    virtual bool exists() const = 0;
    // Its rectangle in desktop coordinates.
    virtual std::optional<platform::Rect> frame() const = 0;
    virtual void focus() const = 0;
    virtual bool same(const WindowStandIn& other) const = 0;
};

class FocusWindows {
public:
    virtual ~FocusWindows() = default;

    // The program that owns the window with the keyboard focus.
    virtual std::optional<std::int64_t> focusedPid() = 0;
    // That window, standing in for its focused element.
    virtual std::optional<platform::Element> focusedStandIn() = 0;
    // The active window, where it is the program's.
    virtual std::optional<platform::Element> activeStandIn(std::int64_t pid) = 0;
    // A rectangle the program `pid` reported over accessibility, in desktop coordinates; `window`
    // is the rectangle it reported for the window that rectangle lies in.
    virtual platform::Rect toDesktop(const platform::Rect& reported, std::optional<std::int64_t> pid,
                                     const std::optional<platform::Rect>& window) = 0;
};

}  // namespace linuxlayer
