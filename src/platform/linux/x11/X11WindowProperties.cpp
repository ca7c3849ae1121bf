/*
 * Each function sends its requests and blocks for the replies, and a missing reply becomes
 * nullopt. windowProperty() is the base: cardinalProperty() and windowClass() parse its bytes, and
 * activeWindow() reads through cardinalProperty(). focusedProgramWindow() joins the pieces,
 * climbing from the input focus to a window with WM_CLASS. No state is kept here, so two calls in
 * a row can see different windows.
 */
#include "platform/linux/x11/X11WindowProperties.h"

#include <cstdlib>
#include <cstring>

#include "platform/linux/x11/XcbConnection.h"

namespace linuxlayer {

namespace {

template <typename Reply>
XcbOwned<Reply> own(Reply* reply) {
    return XcbOwned<Reply>(reply);
}

}  // namespace

std::optional<std::string> windowProperty(XcbConnection& x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    auto* c = x.connection();
    // The length counts 32-bit units, so at most 65536 * 4 = 262144 bytes come back and a longer
    // value is cut there. If the property has another type than the one asked for, the server
    // names that type but sends no bytes: the result is then an empty string, not nullopt.
    auto reply = own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1 << 16), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::optional<std::uint32_t> cardinalProperty(XcbConnection& x, xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type) {
    const auto value = windowProperty(x, window, property, type);
    // Also turns away the empty value of a type mismatch. A longer value is accepted, and its
    // first four bytes are the number.
    if (!value || value->size() < sizeof(std::uint32_t)) return std::nullopt;
    std::uint32_t number = 0;
    std::memcpy(&number, value->data(), sizeof number);
    return number;
}

std::optional<WindowClass> windowClass(XcbConnection& x, xcb_window_t window) {
    const auto value = windowProperty(x, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!value) return std::nullopt;
    // With the bytes "ab", 0, "Cd", 0, split is 2: instance is "ab", and name is read from offset
    // 3 up to the next zero byte, "Cd".
    const auto split = value->find('\0');
    WindowClass result;
    result.instance = value->substr(0, split);
    if (split != std::string::npos) result.name = std::string(value->c_str() + split + 1);
    return result;
}

std::optional<xcb_window_t> clientWindowOf(XcbConnection& x, xcb_window_t window) {
    auto* c = x.connection();
    // Depth is bounded: toolkits nest a few levels and window managers add one or two frames.
    for (int depth = 0; depth < 32 && window != XCB_WINDOW_NONE && window != x.root(); ++depth) {
        if (windowClass(x, window)) return window;
        auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree) return std::nullopt;
        window = tree->parent;
    }
    return std::nullopt;
}

std::optional<platform::Rect> rootFrame(XcbConnection& x, xcb_window_t window) {
    auto* c = x.connection();
    const auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) return std::nullopt;
    // The geometry's x and y are relative to the parent, which may be a window manager's frame, so
    // the position comes from translating the window's own corner (0, 0) to the root.
    const auto translated =
        own(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x.root(), 0, 0), nullptr));
    if (!translated) return std::nullopt;
    return platform::Rect{double(translated->dst_x), double(translated->dst_y), double(geometry->width),
                          double(geometry->height)};
}

std::optional<xcb_window_t> activeWindow(XcbConnection& x) {
    const auto window = cardinalProperty(x, x.root(), x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE) return std::nullopt;
    return *window;
}

std::optional<xcb_window_t> inputFocusWindow(XcbConnection& x) {
    auto* c = x.connection();
    auto reply = own(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!reply || reply->focus == XCB_WINDOW_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
        return std::nullopt;
    }
    return reply->focus;
}

std::optional<xcb_window_t> focusedProgramWindow(XcbConnection& x) {
    const auto focus = inputFocusWindow(x);
    auto window = focus ? clientWindowOf(x, *focus) : std::nullopt;
    return window ? window : activeWindow(x);
}

}  // namespace linuxlayer
