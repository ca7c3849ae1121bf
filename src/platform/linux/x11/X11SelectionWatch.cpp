#include "platform/linux/x11/X11SelectionWatch.h"

#include <xcb/xfixes.h>

#include "platform/linux/x11/XcbConnection.h"

namespace linuxlayer {

X11SelectionWatch::X11SelectionWatch(XcbConnection& x, xcb_window_t ours, xcb_atom_t selection)
    : x_(x), ours_(ours), selection_(selection) {
    // The server accepts XFixes requests only from a client that has said which version it speaks.
    xcb_discard_reply(x.connection(), xcb_xfixes_query_version(x.connection(), 5, 0).sequence);
    xcb_xfixes_select_selection_input(x.connection(), ours, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    owner_ = selectionOwner(x, selection);
}

bool X11SelectionWatch::handle(const xcb_generic_event_t& event) {
    const auto base = x_.xfixesFirstEvent();  // 0 without XFixes: nothing is ever reported
    if (base == 0 || (event.response_type & 0x7f) != base + XCB_XFIXES_SELECTION_NOTIFY) return false;
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.window != ours_ || notify.selection != selection_) return false;
    // Our own writes count here too, each once: their notice is the only place they are counted,
    // and taking the selection waits for the server (X11SelectionOwner::own), so the notice is in
    // by the time the write returns.
    ++changes_;
    owner_ = notify.owner;
    if (onOwner) onOwner(notify.owner, notify.selection_timestamp);
    return true;
}

xcb_window_t selectionOwner(XcbConnection& x, xcb_atom_t selection) {
    auto* c = x.connection();
    const XcbOwned<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace linuxlayer
