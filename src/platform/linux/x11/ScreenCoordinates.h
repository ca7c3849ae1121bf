#pragma once
// X11 gives positions from the top-left of the whole root window; the core works from the
// bottom-left of the primary screen with y up, and accessibility from the primary's top-left.
//
// Two units meet here. X (window geometry, the pointer) counts device pixels; Qt, and with it
// the core, counts logical pixels: on a screen of device pixel ratio 2 a logical pixel is two
// device pixels wide. Qt keeps each screen's top-left corner where it is in device pixels and
// shrinks the screen from there, so the mapping differs from screen to screen and a point maps
// with the screen it lies on.
#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace linuxlayer {

struct XRect {
    double x = 0, y = 0, width = 0, height = 0;  // root-window coordinates, y down

    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    // Half-open on the far edges, as platform::Rect.
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// One screen as Qt places it: its frame in logical pixels and the device pixels per logical pixel.
struct ScreenScale {
    XRect logical;
    double ratio = 1;
    // The same screen in device pixels: the corner stays, the size grows by the ratio.
    XRect device() const { return {logical.x, logical.y, logical.width * ratio, logical.height * ratio}; }
};

// Qt's screens in Qt's order (the primary first).
std::vector<ScreenScale> screenScales();

// Device pixels to logical pixels and back. A rectangle maps with the screen that holds its
// centre (in the unit it is given in), else with the screen nearest to it; without screens it
// stays as it is.
XRect deviceToLogical(const XRect& rect, const std::vector<ScreenScale>& screens);
XRect logicalToDevice(const XRect& rect, const std::vector<ScreenScale>& screens);
// The same on Qt's screens.
XRect deviceToLogical(const XRect& rect);

// How a program counts the screen coordinates it reports over accessibility. The standard unit
// is the device pixel; a toolkit that scales its windows may count in its own: GTK 3 at a
// window scale of k counts k device pixels as one, from the corner of the root window, and a Qt
// program counts in Qt's logical pixels, as we do.
struct ProgramUnits {
    enum class Kind { device, scaled, logical };
    Kind kind = Kind::device;
    double scale = 1;  // scaled: device pixels per unit
    bool operator==(const ProgramUnits&) const = default;
};

XRect programToDevice(const XRect& rect, ProgramUnits units, const std::vector<ScreenScale>& screens);

// The units under which a window the program reports at `reported` lands on one of `actual`, its
// windows as X has them (in device pixels, each with and without the window manager's frame),
// to within a few pixels; nothing when no units make it fit.
std::optional<ProgramUnits> matchProgramUnits(const XRect& reported, const std::vector<XRect>& actual,
                                              const std::vector<ScreenScale>& screens);

// Root coordinates in logical pixels (y down) to the core's (bottom-left of the primary screen,
// y up).
platform::Rect toCore(const XRect& rect);
platform::Point pointToCore(double x, double y);
// Root coordinates in logical pixels to accessibility coordinates (top-left of the primary
// screen, y down).
platform::Rect toAccessibility(const XRect& rect);

}  // namespace linuxlayer
