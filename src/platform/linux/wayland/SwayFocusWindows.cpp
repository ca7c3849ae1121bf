#include "platform/linux/wayland/SwayFocusWindows.h"

#include <memory>
#include <string>

#include "platform/linux/wayland/SwayTree.h"

namespace linuxlayer {

using nlohmann::json;

namespace {

// A window by sway's container id, which sway never hands out again.
class SwayWindow final : public WindowStandIn {
public:
    SwayWindow(SwayIpc& ipc, std::int64_t id) : ipc_(ipc), id_(id) {}

    bool exists() const override { return node().has_value(); }
    std::optional<platform::Rect> frame() const override {
        const auto found = node();
        if (!found) return std::nullopt;
        return swaytree::contentRect(*found);
    }
    // With id 12 this sends "[con_id=12] focus"; the answer is not looked at.
    void focus() const override { ipc_.request(swayipc::runCommand, "[con_id=" + std::to_string(id_) + "] focus"); }
    bool same(const WindowStandIn& other) const override {
        const auto* window = dynamic_cast<const SwayWindow*>(&other);
        return window && window->id_ == id_;
    }

private:
    // Empty both when sway gives no tree and when no node has the id, so exists() cannot tell the
    // two apart.
    std::optional<json> node() const {
        const auto tree = ipc_.request(swayipc::getTree);
        if (!tree) return std::nullopt;
        const auto* found = swaytree::find(*tree, [this](const json& n) { return n.value("id", -1) == id_; });
        return found ? std::optional<json>(*found) : std::nullopt;
    }

    SwayIpc& ipc_;
    const std::int64_t id_;
};

}  // namespace

SwayFocusWindows::SwayFocusWindows(SwayIpc& ipc) : ipc_(ipc) {}

std::optional<json> SwayFocusWindows::focusedView() {
    const auto tree = ipc_.request(swayipc::getTree);
    const auto* view = tree ? swaytree::focusedView(*tree) : nullptr;
    return view ? std::optional<json>(*view) : std::nullopt;
}

std::optional<platform::Element> SwayFocusWindows::standIn(const json& view) {
    return std::make_shared<const SwayWindow>(ipc_, view.value("id", std::int64_t{-1}));
}

std::optional<std::int64_t> SwayFocusWindows::focusedPid() {
    const auto view = focusedView();
    return view ? swaytree::pidOf(*view) : std::nullopt;
}

std::optional<platform::Element> SwayFocusWindows::focusedStandIn() {
    const auto view = focusedView();
    return view ? standIn(*view) : std::nullopt;
}

std::optional<platform::Element> SwayFocusWindows::activeStandIn(std::int64_t pid) {
    const auto view = focusedView();
    return view && swaytree::pidOf(*view) == pid ? standIn(*view) : std::nullopt;
}

platform::Rect SwayFocusWindows::toDesktop(const platform::Rect& reported, std::optional<std::int64_t> pid,
                                           const std::optional<platform::Rect>&) {
    // Without a pid no tree is asked for, and the rectangle comes back as reported. The view
    // points into the tree, which has to live as long.
    const auto tree = pid ? ipc_.request(swayipc::getTree) : std::nullopt;
    const auto* view = tree ? swaytree::viewOf(*tree, *pid) : nullptr;
    // An X program under Xwayland knows its place on the X screen, which Xwayland lays out as sway
    // does.
    if (!view || view->value("shell", "") == "xwayland") return reported;
    const auto window = swaytree::contentRect(*view);
    // A window at 100, 50 turns a reported 20, 30 into 120, 80; the size stays.
    return {reported.x + window.x, reported.y + window.y, reported.width, reported.height};
}

}  // namespace linuxlayer
