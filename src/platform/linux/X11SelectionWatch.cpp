#include "platform/linux/X11SelectionWatch.h"

#include <xcb/xfixes.h>

#include "platform/linux/XcbConnection.h"

namespace linuxlayer {

X11SelectionWatch::X11SelectionWatch(XcbConnection& x, xcb_window_t ours) : x_(x), ours_(ours) {
    // The server accepts XFixes requests only from a client that has said which version it speaks.
    xcb_discard_reply(x.connection(), xcb_xfixes_query_version(x.connection(), 5, 0).sequence);
    xcb_xfixes_select_selection_input(x.connection(), ours, x.atom("CLIPBOARD"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    auto* c = x.connection();
    if (auto owner = XcbOwned<xcb_get_selection_owner_reply_t>(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x.atom("CLIPBOARD")), nullptr))) {
        owner_ = owner->owner;
    }
}

bool X11SelectionWatch::handle(const xcb_generic_event_t& event) {
    const auto base = x_.xfixesFirstEvent();  // 0 without XFixes: nothing is ever reported
    if (base == 0 || (event.response_type & 0x7f) != base + XCB_XFIXES_SELECTION_NOTIFY) return false;
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.window != ours_ || notify.selection != x_.atom("CLIPBOARD")) return false;
    // Our own writes count here too, each once: their notice is the only place they are counted,
    // and a write of ours waits for the server, so the notice is in by the time the write returns.
    ++changes_;
    owner_ = notify.owner;
    if (onOwner) onOwner(notify.owner, notify.selection_timestamp);
    return true;
}

}  // namespace linuxlayer
