#include "platform/linux/x11/ScreenCoordinates.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QGuiApplication>
#include <QScreen>

namespace linuxlayer {

using platform::Rect;

namespace {

// How far a window may land from where X has it and still count as the same: rounding to whole
// units of the program and a frame edge or two.
constexpr double kMatchTolerance = 8;

double distance(const Rect& rect, double x, double y) {
    const double dx = std::max({rect.x - x, 0.0, x - (rect.x + rect.width)});
    const double dy = std::max({rect.y - y, 0.0, y - (rect.y + rect.height)});
    return std::hypot(dx, dy);
}

// The screen whose frame, in the unit that `frameOf` gives, holds the centre of `rect`, else the
// nearest one; null without screens.
template <typename Frame>
const ScreenScale* screenHolding(const Rect& rect, const std::vector<ScreenScale>& screens, Frame frameOf) {
    const ScreenScale* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& screen : screens) {
        const Rect frame = frameOf(screen);
        if (frame.contains(rect.center())) return &screen;
        if (const double d = distance(frame, rect.midX(), rect.midY()); d < best) {
            best = d;
            nearest = &screen;
        }
    }
    return nearest;
}

// Grows (factor > 1) or shrinks the rectangle about the screen's corner.
Rect scaledAbout(const Rect& rect, const ScreenScale& screen, double factor) {
    const double ox = screen.logical.x, oy = screen.logical.y;
    return {ox + (rect.x - ox) * factor, oy + (rect.y - oy) * factor, rect.width * factor, rect.height * factor};
}

double mismatch(const Rect& a, const Rect& b) {
    return std::max(
        {std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.width - b.width), std::abs(a.height - b.height)});
}

}  // namespace

Rect rectOf(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }

std::vector<ScreenScale> screenScales() {
    std::vector<ScreenScale> result;
    for (const auto* screen : QGuiApplication::screens())
        result.push_back({rectOf(screen->geometry()), screen->devicePixelRatio()});
    return result;
}

Rect deviceToLogical(const Rect& rect, const std::vector<ScreenScale>& screens) {
    const auto* screen = screenHolding(rect, screens, [](const ScreenScale& s) { return s.device(); });
    return screen ? scaledAbout(rect, *screen, 1 / screen->ratio) : rect;
}

Rect logicalToDevice(const Rect& rect, const std::vector<ScreenScale>& screens) {
    const auto* screen = screenHolding(rect, screens, [](const ScreenScale& s) { return s.logical; });
    return screen ? scaledAbout(rect, *screen, screen->ratio) : rect;
}

Rect deviceToLogical(const Rect& rect) { return deviceToLogical(rect, screenScales()); }

Rect programToDevice(const Rect& rect, ProgramUnits units, const std::vector<ScreenScale>& screens) {
    switch (units.kind) {
        case ProgramUnits::Kind::device: return rect;
        case ProgramUnits::Kind::scaled:
            return {rect.x * units.scale, rect.y * units.scale, rect.width * units.scale, rect.height * units.scale};
        case ProgramUnits::Kind::logical: return logicalToDevice(rect, screens);
    }
    return rect;
}

std::optional<ProgramUnits> matchProgramUnits(const Rect& reported, const std::vector<Rect>& actual,
                                              const std::vector<ScreenScale>& screens) {
    if (!(reported.width > 0) || !(reported.height > 0)) return std::nullopt;
    // In order of preference where two fit equally: on a screen at ratio 1, all three are one.
    std::vector<ProgramUnits> candidates{{ProgramUnits::Kind::device, 1}, {ProgramUnits::Kind::logical, 1}};
    for (const auto& window : actual) {
        // Toolkits scale windows by whole numbers.
        const double scale = std::round(window.width / reported.width);
        if (scale >= 2) candidates.push_back({ProgramUnits::Kind::scaled, scale});
    }
    std::optional<ProgramUnits> best;
    double bestMismatch = kMatchTolerance;
    for (const auto& units : candidates) {
        const Rect landed = programToDevice(reported, units, screens);
        for (const auto& window : actual) {
            if (const double m = mismatch(landed, window); m <= bestMismatch && (!best || m < bestMismatch)) {
                best = units;
                bestMismatch = m;
            }
        }
    }
    return best;
}

}  // namespace linuxlayer
