#pragma once
// Reads what another client offers for one selection (the one `watch` follows), on our own window,
// synchronously: the list of targets, then any target byte for byte with its type and format,
// large ones through INCR.
#include <functional>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include "platform/linux/x11/X11SelectionData.h"
#include "platform/linux/x11/XcbConnection.h"

namespace linuxlayer {

class X11SelectionWatch;

class X11SelectionReader {
public:
    // `window` is ours and selects PropertyChange events; `watch` tells of new owners meanwhile.
    X11SelectionReader(XcbConnection& x, X11SelectionWatch& watch, xcb_window_t window);

    // The targets `owner` offers, in its order, without the meta targets (TARGETS, TIMESTAMP,
    // MULTIPLE, SAVE_TARGETS) and the side-effect ones (DELETE, INSERT_*). Nothing when it
    // does not answer.
    std::optional<std::vector<xcb_atom_t>> targets(xcb_window_t owner);
    // One target of `owner`; nothing when it refuses, stalls for a while or goes away meanwhile.
    std::optional<X11Representation> read(xcb_window_t owner, xcb_atom_t target);
    // Every target the current owner offers that it hands over, in its order; none when nobody
    // owns the selection.
    X11Representations readAll();

private:
    std::optional<X11Representation> convert(xcb_window_t owner, xcb_atom_t target);
    std::optional<X11Representation> receiveChunks(xcb_window_t owner, xcb_atom_t target);
    std::optional<X11Representation> takeProperty(xcb_atom_t target);
    XcbOwned<xcb_generic_event_t> await(xcb_window_t owner,
                                        const std::function<bool(const xcb_generic_event_t&)>& answer);

    XcbConnection& x_;
    X11SelectionWatch& watch_;
    xcb_window_t window_;
    xcb_atom_t property_;
};

}  // namespace linuxlayer
