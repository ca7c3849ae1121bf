#pragma once
// Follows the owner of one selection through XFixes notices and counts its changes, our own
// included: every write, ours or another program's, is one change of owner, and the server sends
// one notice for each.
#include <cstdint>
#include <functional>

#include <xcb/xcb.h>

namespace linuxlayer {

class XcbConnection;

class X11SelectionWatch {
public:
    // The notices come to `ours`, a window of our own.
    X11SelectionWatch(XcbConnection& x, xcb_window_t ours, xcb_atom_t selection);

    xcb_atom_t selection() const { return selection_; }
    std::int64_t changes() const { return changes_; }
    // The owner named by the latest notice; whoever owned the selection before the first one.
    xcb_window_t owner() const { return owner_; }
    // Each notice, ours included, with the new owner (none when the owner went away) and the
    // server time the selection was set.
    std::function<void(xcb_window_t owner, xcb_timestamp_t since)> onOwner;

    // XFixes notices about this selection; true when the event was one.
    bool handle(const xcb_generic_event_t& event);

private:
    XcbConnection& x_;
    xcb_window_t ours_;
    xcb_atom_t selection_;
    std::int64_t changes_ = 0;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
};

// The selection's owner as the server knows it now; none when nobody owns it.
xcb_window_t selectionOwner(XcbConnection& x, xcb_atom_t selection);

}  // namespace linuxlayer
