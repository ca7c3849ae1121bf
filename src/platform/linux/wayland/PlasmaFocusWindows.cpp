#include "platform/linux/wayland/PlasmaFocusWindows.h"

#include <memory>
#include <string>

namespace linuxlayer {

namespace {

// A window by its uuid, which KWin never hands out again.
class PlasmaWindowStandIn final : public WindowStandIn {
public:
    PlasmaWindowStandIn(PlasmaWindows& windows, std::string uuid) : windows_(windows), uuid_(std::move(uuid)) {}

    bool exists() const override { return windows_.model().find(uuid_) != nullptr; }
    std::optional<platform::Rect> frame() const override {
        const auto* window = windows_.model().find(uuid_);
        return window ? std::optional(window->frame) : std::nullopt;
    }
    void focus() const override { windows_.activate(uuid_); }
    bool same(const WindowStandIn& other) const override {
        const auto* window = dynamic_cast<const PlasmaWindowStandIn*>(&other);
        return window && window->uuid_ == uuid_;
    }

private:
    PlasmaWindows& windows_;
    const std::string uuid_;
};

}  // namespace

platform::Point surfaceCorner(const platform::Rect& frame, const std::optional<platform::Rect>& surface) {
    if (!surface) return {frame.x, frame.y};
    const double side = (frame.width - surface->width) / 2;
    return {frame.x + side, frame.y + frame.height - surface->height - side};
}

PlasmaFocusWindows::PlasmaFocusWindows(PlasmaWindows& windows) : windows_(windows) {}

platform::Element PlasmaFocusWindows::standIn(const std::string& uuid) {
    return std::make_shared<const PlasmaWindowStandIn>(windows_, uuid);
}

std::optional<std::int64_t> PlasmaFocusWindows::focusedPid() {
    const auto* window = windows_.model().active();
    return window && window->pid > 0 ? std::optional(window->pid) : std::nullopt;
}

std::optional<platform::Element> PlasmaFocusWindows::focusedStandIn() {
    const auto& model = windows_.model();
    return model.active() ? std::optional(standIn(model.activeUuid())) : std::nullopt;
}

std::optional<platform::Element> PlasmaFocusWindows::activeStandIn(std::int64_t pid) {
    const auto& model = windows_.model();
    const auto* window = model.active();
    return window && window->pid == pid ? std::optional(standIn(model.activeUuid())) : std::nullopt;
}

platform::Rect PlasmaFocusWindows::toDesktop(const platform::Rect& reported, std::optional<std::int64_t> pid,
                                             const std::optional<platform::Rect>& window) {
    const auto* found = pid ? windows_.model().ofProcess(*pid) : nullptr;
    // KWin does not say which windows are Xwayland's. An X program knows its place on the X screen,
    // which Xwayland lays out as KWin does; one whose window is at the corner of the desktop reports
    // the same either way, since its frame is there too.
    if (!found || (window && (window->x != 0 || window->y != 0))) return reported;
    const auto corner = surfaceCorner(found->frame, window);
    return {reported.x + corner.x, reported.y + corner.y, reported.width, reported.height};
}

}  // namespace linuxlayer
