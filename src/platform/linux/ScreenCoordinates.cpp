/*
 * Converts rectangles and points from X11 root coordinates into the two systems used elsewhere,
 * both measured from the primary screen, which is looked up again on each call. Without a screen,
 * an all-zero frame stands in.
 */
#include "platform/linux/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

namespace linuxlayer {

std::optional<XRect> primaryScreen() {
    const auto* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    const auto g = screen->geometry();
    return XRect{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

platform::Rect toCore(const XRect& rect) {
    const auto primary = primaryScreen().value_or(XRect{});
    // The lower edge becomes the new y. On a 1080-high primary at the origin, y 100 with height 50
    // gives 1080 - 150 = 930.
    return {rect.x - primary.x, primary.y + primary.height - (rect.y + rect.height), rect.width, rect.height};
}

platform::Point pointToCore(double x, double y) {
    const auto r = toCore(XRect{x, y, 0, 0});
    return {r.x, r.y};
}

platform::Rect toAccessibility(const XRect& rect) {
    const auto primary = primaryScreen().value_or(XRect{});
    return {rect.x - primary.x, rect.y - primary.y, rect.width, rect.height};
}

}  // namespace linuxlayer
