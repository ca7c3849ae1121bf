#include "platform/linux/x11/X11FocusWindows.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/linux/x11/ScreenCoordinates.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XcbConnection.h"

namespace linuxlayer {

namespace {

class XWindow final : public WindowStandIn {
public:
    XWindow(XcbConnection& x, xcb_window_t window) : x_(x), window_(window) {}

    bool exists() const override { return rootFrame(x_, window_).has_value(); }
    std::optional<platform::Rect> frame() const override {
        const auto frame = rootFrame(x_, window_);
        if (!frame) return std::nullopt;
        return deviceToLogical(*frame);
    }
    void focus() const override {
        // With XCB_INPUT_FOCUS_PARENT the focus falls to the parent if this window later stops
        // being viewable. The request is unchecked, so the caller learns nothing of a refusal
        // here.
        xcb_set_input_focus(x_.connection(), XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
        xcb_flush(x_.connection());
    }
    bool same(const WindowStandIn& other) const override {
        const auto* window = dynamic_cast<const XWindow*>(&other);
        return window && window->window_ == window_;
    }

private:
    XcbConnection& x_;
    const xcb_window_t window_;
};

// A window as X has it, in device pixels: its own rectangle, and with the frame the window
// manager drew around it.
void appendWindowRects(XcbConnection& x, xcb_window_t window, std::vector<platform::Rect>& out) {
    const auto client = rootFrame(x, window);
    if (!client) return;
    out.push_back(*client);
    const auto extents = windowProperty(x, window, x.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    // Four 32-bit values take 16 bytes; with a shorter property only the client rectangle, already
    // added, is offered.
    if (!extents || extents->size() < 4 * sizeof(std::uint32_t)) return;
    std::uint32_t edge[4];  // left, right, top, bottom
    std::memcpy(edge, extents->data(), sizeof edge);
    // A client at 100,100 of 800x600 with edges 2, 2, 30, 2 gives 98,70 and 804x632.
    out.push_back({client->x - edge[0], client->y - edge[2], client->width + edge[0] + edge[1],
                   client->height + edge[2] + edge[3]});
}

}  // namespace

X11FocusWindows::X11FocusWindows(XcbConnection& x, X11Workspace& workspace) : x_(x), workspace_(workspace) {}

std::optional<std::int64_t> X11FocusWindows::focusedPid() {
    const auto window = focusedProgramWindow(x_);
    if (!window) return std::nullopt;
    return workspace_.pidOf(*window);
}

std::optional<platform::Element> X11FocusWindows::focusedStandIn() {
    auto window = inputFocusWindow(x_);
    if (!window) return std::nullopt;
    // The focus may sit on an inner window, so its client window is preferred; the focused window
    // itself serves when none is found.
    return std::make_shared<const XWindow>(x_, clientWindowOf(x_, *window).value_or(*window));
}

std::optional<platform::Element> X11FocusWindows::activeStandIn(std::int64_t pid) {
    const auto active = activeWindow(x_);
    if (active && workspace_.pidOf(*active) == pid) return std::make_shared<const XWindow>(x_, *active);
    return std::nullopt;
}

platform::Rect X11FocusWindows::toDesktop(const platform::Rect& reported, std::optional<std::int64_t> pid,
                                          const std::optional<platform::Rect>& window) {
    const auto scales = screenScales();
    ProgramUnits units;
    if (pid && window) {
        std::vector<platform::Rect> actual;
        // The focused window stands in only when this list cannot be read, not when the list has
        // no window of the program.
        if (const auto list = windowProperty(x_, x_.root(), x_.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
            const auto count = list->size() / sizeof(xcb_window_t);
            for (std::size_t i = 0; i < count; ++i) {
                xcb_window_t client = XCB_WINDOW_NONE;
                // Copied out because the property is raw bytes, with no promise of alignment for a
                // window id.
                std::memcpy(&client, list->data() + i * sizeof client, sizeof client);
                if (workspace_.pidOf(client) == pid) appendWindowRects(x_, client, actual);
            }
        } else if (const auto focused = focusedProgramWindow(x_)) {
            appendWindowRects(x_, *focused, actual);
        }
        // Without a match the default units apply, the same as when no pid or window was given.
        units = matchProgramUnits(*window, actual, scales).value_or(ProgramUnits{});
    }
    return deviceToLogical(programToDevice(reported, units, scales), scales);
}

}  // namespace linuxlayer
