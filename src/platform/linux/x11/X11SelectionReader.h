#pragma once
// Reads what another client offers for one selection (the one `watch` follows), on a window of its
// own, synchronously: the list of targets, then any target byte for byte with its type and format,
// large ones through INCR, each within the limit it is read with.
#include <functional>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include "platform/Clipboard.h"
#include "platform/linux/x11/X11SelectionData.h"
#include "platform/linux/x11/XcbConnection.h"

namespace linuxlayer {

class X11SelectionWatch;

class X11SelectionReader {
public:
    // `watch` tells of new owners meanwhile.
    X11SelectionReader(XcbConnection& x, X11SelectionWatch& watch);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // The targets `owner` offers, in its order, without the meta targets (TARGETS, TIMESTAMP,
    // MULTIPLE, SAVE_TARGETS) and the side-effect ones (DELETE, INSERT_*). Nothing when it
    // does not answer.
    std::optional<std::vector<xcb_atom_t>> targets(xcb_window_t owner);
    using Read = platform::Result<X11Representation, platform::ClipboardReadRefusal>;

    // One target of `owner`; nothing when it refuses, stalls for a while, goes away meanwhile, or
    // sends more, or for longer, than `limit` allows.
    Read read(xcb_window_t owner, xcb_atom_t target, const platform::ClipboardReadLimit& limit = {});
    // Every target the current owner offers that it hands over, in its order, within the clipboard
    // budget; none when nobody owns the selection.
    X11Representations readAll();

private:
    Read receiveChunks(xcb_window_t owner, xcb_atom_t target, const platform::ClipboardReadLimit& limit);
    Read takeProperty(xcb_atom_t target, std::size_t limit);
    XcbOwned<xcb_generic_event_t> await(xcb_window_t owner, const platform::ClipboardReadLimit& limit,
                                        const std::function<bool(const xcb_generic_event_t&)>& answer);
    platform::ClipboardReadRefusal stalled(const platform::ClipboardReadLimit& limit) const;
    void abandonTransfer();

    XcbConnection& x_;
    X11SelectionWatch& watch_;
    xcb_window_t window_;
    xcb_atom_t property_;
};

}  // namespace linuxlayer
