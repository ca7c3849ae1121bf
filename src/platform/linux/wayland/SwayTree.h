#pragma once
// Reading sway's `get_tree` reply: outputs hold workspaces, which hold containers, tiled in
// "nodes" and floating in "floating_nodes"; a window (a view) is a container with a pid. Every
// "rect" there is in logical pixels of the whole layout, from its top-left corner, y down.
#include <cstdint>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/Geometry.h"

namespace linuxlayer::swaytree {

// The first node, depth first, that `match` takes; null when none does.
const nlohmann::json* find(const nlohmann::json& node, const std::function<bool(const nlohmann::json&)>& match);
// The focused window; null when the focus is on an empty workspace or nothing.
const nlohmann::json* focusedView(const nlohmann::json& tree);
// A window of the program `pid`: the focused one where it is the program's, else its first.
const nlohmann::json* viewOf(const nlohmann::json& tree, std::int64_t pid);
std::optional<std::int64_t> pidOf(const nlohmann::json& node);
// The node's rectangle, under `key` ("rect", "window_rect"); zero where the reply has none.
platform::Rect rectOf(const nlohmann::json& node, const char* key = "rect");
// The window's own surface on the desktop: its container less the title bar and the borders sway
// draws around it.
platform::Rect contentRect(const nlohmann::json& view);

}  // namespace linuxlayer::swaytree
