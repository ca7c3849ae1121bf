#pragma once
// Holds one selection for other clients: answers their SelectionRequests with the representations
// it was given, byte for byte with type and format, large ones in INCR chunks, until another client
// takes the selection.
#include <functional>
#include <list>

#include <xcb/xcb.h>

#include "platform/RunLoop.h"
#include "platform/linux/x11/X11SelectionData.h"

namespace linuxlayer {

class XcbConnection;

// An unmapped window of our own to own selections from; it hears the property changes that an
// INCR transfer and the server's timestamps come by.
xcb_window_t createSelectionWindow(XcbConnection& x);

class X11SelectionOwner {
public:
    X11SelectionOwner(XcbConnection& x, platform::RunLoop& loop, xcb_window_t window, xcb_atom_t selection);
    ~X11SelectionOwner();
    X11SelectionOwner(const X11SelectionOwner&) = delete;
    X11SelectionOwner& operator=(const X11SelectionOwner&) = delete;

    // Takes the selection with this content; false when the server kept another owner. Empty content
    // gives the selection up instead, so that the clipboard is empty.
    bool own(X11Representations content);
    bool owns() const { return owning_; }
    const X11Representations& content() const { return content_; }
    // The server's time of our taking the selection, once XFixes has told it; TIMESTAMP answers it.
    void confirmOwnership(xcb_timestamp_t since) { ownedSince_ = since; }

    // Each time a client has received one of the data targets in full (not TARGETS or
    // TIMESTAMP), with the requestor's window.
    std::function<void(xcb_window_t requestor, xcb_atom_t target)> onDelivered;

    // SelectionRequest, SelectionClear and the requestors' PropertyNotify; true when it was ours.
    bool handle(const xcb_generic_event_t& event);
    // Whether INCR transfers are still running (a handover at exit waits for them).
    bool transferring() const { return !transfers_.empty(); }

private:
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        X11Representation content;
        std::size_t offset = 0;
        platform::TimerId timeout = 0;
    };

    void onRequest(const xcb_selection_request_event_t& request);
    bool answer(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property);
    void startTransfer(xcb_window_t requestor, xcb_atom_t property, const X11Representation& content);
    void continueTransfer(std::list<Transfer>::iterator transfer);
    void endTransfer(std::list<Transfer>::iterator transfer);
    void armTimeout(std::list<Transfer>::iterator transfer);
    void put(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format, const char* data,
             std::size_t bytes);

    XcbConnection& x_;
    platform::RunLoop& loop_;
    xcb_window_t window_;
    xcb_atom_t selection_;
    bool owning_ = false;
    xcb_timestamp_t ownedSince_ = XCB_CURRENT_TIME;
    X11Representations content_;
    std::list<Transfer> transfers_;
};

}  // namespace linuxlayer
