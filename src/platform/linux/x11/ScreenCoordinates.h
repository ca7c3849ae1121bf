#pragma once
// X11 counts positions from the top-left of the whole root window, y down, as the core does.
//
// Two units meet here. X (window geometry, the pointer) counts device pixels; Qt, and with it
// the core, counts logical pixels: on a screen of device pixel ratio 2 a logical pixel is two
// device pixels wide. Qt keeps each screen's top-left corner where it is in device pixels and
// shrinks the screen from there, so the mapping differs from screen to screen and a point maps
// with the screen it lies on.
#include <optional>
#include <vector>

#include <QRect>

#include "platform/Geometry.h"

namespace linuxlayer {

// A rectangle as Qt gives it.
platform::Rect rectOf(const QRect& rect);

// One screen as Qt places it: its frame in logical pixels and the device pixels per logical pixel.
struct ScreenScale {
    platform::Rect logical;
    double ratio = 1;
    // The same screen in device pixels: the corner stays, the size grows by the ratio.
    platform::Rect device() const { return {logical.x, logical.y, logical.width * ratio, logical.height * ratio}; }
};

// Qt's screens in Qt's order (the primary first).
std::vector<ScreenScale> screenScales();

// Device pixels to logical pixels and back. A rectangle maps with the screen that holds its
// centre (in the unit it is given in), else with the screen nearest to it; without screens it
// stays as it is.
platform::Rect deviceToLogical(const platform::Rect& rect, const std::vector<ScreenScale>& screens);
platform::Rect logicalToDevice(const platform::Rect& rect, const std::vector<ScreenScale>& screens);
// The same on Qt's screens.
platform::Rect deviceToLogical(const platform::Rect& rect);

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

platform::Rect programToDevice(const platform::Rect& rect, ProgramUnits units, const std::vector<ScreenScale>& screens);

// The units under which a window the program reports at `reported` lands on one of `actual`, its
// windows as X has them (in device pixels, each with and without the window manager's frame),
// to within a few pixels; nothing when no units make it fit.
std::optional<ProgramUnits> matchProgramUnits(const platform::Rect& reported, const std::vector<platform::Rect>& actual,
                                              const std::vector<ScreenScale>& screens);

}  // namespace linuxlayer
