#pragma once
// X11 gives positions from the top-left of the whole root window; the core works from the
// bottom-left of the primary screen with y up, and accessibility from the primary's top-left.
#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace linuxlayer {

struct XRect {
    double x = 0, y = 0, width = 0, height = 0;  // root-window pixels, y down
};

// The primary screen's frame in root coordinates; nothing without screens.
std::optional<XRect> primaryScreen();

// Root coordinates (y down) to the core's (bottom-left of the primary screen, y up).
platform::Rect toCore(const XRect& rect);
platform::Point pointToCore(double x, double y);
// Root coordinates to accessibility coordinates (top-left of the primary screen, y down).
platform::Rect toAccessibility(const XRect& rect);

}  // namespace linuxlayer
