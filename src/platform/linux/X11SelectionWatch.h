#pragma once
// Counts the changes of CLIPBOARD's owner that XFixes reports, our own included: every write,
// ours or another program's, is one change of owner, and the server sends one notice for each.
#include <cstdint>
#include <functional>

#include <xcb/xcb.h>

namespace linuxlayer {

class XcbConnection;

class X11SelectionWatch {
public:
    X11SelectionWatch(XcbConnection& x, xcb_window_t ours);

    std::int64_t changes() const { return changes_; }
    // The owner named by the latest notice; whoever owned the selection before the first one.
    xcb_window_t owner() const { return owner_; }
    // Each notice, ours included, with the new owner (none when the owner went away) and the
    // server time the selection was set.
    std::function<void(xcb_window_t owner, xcb_timestamp_t since)> onOwner;

    // XFixes selection notices; true when the event was one.
    bool handle(const xcb_generic_event_t& event);

private:
    XcbConnection& x_;
    xcb_window_t ours_;
    std::int64_t changes_ = 0;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
};

}  // namespace linuxlayer
