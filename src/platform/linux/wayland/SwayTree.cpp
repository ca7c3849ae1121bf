/*
 * Finds windows in sway's parsed tree by one depth-first search and works out their rectangles.
 * The pointers it returns lead into the caller's json, so that must outlive them.
 */
#include "platform/linux/wayland/SwayTree.h"

namespace linuxlayer::swaytree {

using nlohmann::json;

// `match` is called on objects alone, so it may use value(), which throws on other json types.
// Tiled children are searched before floating ones.
const json* find(const json& node, const std::function<bool(const json&)>& match) {
    if (!node.is_object()) return nullptr;
    if (match(node)) return &node;
    for (const char* children : {"nodes", "floating_nodes"}) {
        const auto list = node.find(children);
        if (list == node.end() || !list->is_array()) continue;
        for (const auto& child : *list) {
            if (const auto* found = find(child, match)) return found;
        }
    }
    return nullptr;
}

std::optional<std::int64_t> pidOf(const json& node) {
    const auto pid = node.find("pid");
    if (pid == node.end() || !pid->is_number_integer() || pid->get<std::int64_t>() <= 0) return std::nullopt;
    return pid->get<std::int64_t>();
}

// The focus can rest on a workspace or a container of several windows; such a node has no pid and
// gives null.
const json* focusedView(const json& tree) {
    const auto* focused = find(tree, [](const json& node) { return node.value("focused", false); });
    return focused && pidOf(*focused) ? focused : nullptr;
}

const json* viewOf(const json& tree, std::int64_t pid) {
    if (const auto* focused = focusedView(tree); focused && pidOf(*focused) == pid) return focused;
    return find(tree, [pid](const json& node) { return pidOf(node) == pid; });
}

platform::Rect rectOf(const json& node, const char* key) {
    const auto rect = node.find(key);
    if (rect == node.end() || !rect->is_object()) return {};
    return {rect->value("x", 0.0), rect->value("y", 0.0), rect->value("width", 0.0), rect->value("height", 0.0)};
}

// Sway gives the content's rectangle from the container's corner.
platform::Rect contentRect(const json& view) {
    // With a rect at (100, 50) and a window_rect at (2, 25), the content starts at (102, 75).
    const auto outer = rectOf(view), inner = rectOf(view, "window_rect");
    return {outer.x + inner.x, outer.y + inner.y, inner.width, inner.height};
}

}  // namespace linuxlayer::swaytree
