/*
 * Serves one X selection from in-memory representations, driven by the events passed to handle().
 * own() claims or gives up the selection, and a SelectionRequest then runs through onRequest() and
 * answer(), which writes the data into a property on the requestor's window before the
 * notification goes out. Data above the chunk size becomes an entry in transfers_, which advances
 * one step each time the requestor deletes the property. Entries share ownership of their bytes,
 * so they outlast a change of content_ or the loss of the selection. A timer re-armed at each step
 * removes entries that stall.
 */
#include "platform/linux/x11/X11SelectionOwner.h"

#include <algorithm>
#include <cstdlib>

#include "platform/linux/x11/XcbConnection.h"

namespace linuxlayer {

namespace {

// Larger representations go in INCR chunks of this size: far below any server's request limit,
// and large enough that a 10 MB image takes only a few dozen round trips.
constexpr std::size_t kChunkBytes = 256 * 1024;
// A requestor that stops taking chunks (it crashed or gave up) is dropped after this long.
constexpr auto kTransferTimeout = std::chrono::seconds(5);

// ChangeProperty takes its length in units of the format, not in bytes: 8 bytes at format 32 count
// as 2.
std::uint32_t units(std::size_t bytes, std::uint8_t format) {
    return static_cast<std::uint32_t>(bytes / (format == 32 ? 4 : format == 16 ? 2 : 1));
}

}  // namespace

// The window is never mapped. Property changes are selected at creation, so none made on it later
// goes unreported.
xcb_window_t createSelectionWindow(XcbConnection& x) {
    auto* c = x.connection();
    const auto window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    return window;
}

X11SelectionOwner::X11SelectionOwner(XcbConnection& x, platform::RunLoop& loop, xcb_window_t window,
                                     xcb_atom_t selection)
    : x_(x), loop_(loop), window_(window), selection_(selection) {}

// The timer callbacks capture this, so none may outlive the object.
X11SelectionOwner::~X11SelectionOwner() {
    for (auto& transfer : transfers_) loop_.cancelTimer(transfer.timeout);
}

// Running transfers are left alone. For empty content the wanted owner is None, so success returns
// true while owns() stays false.
bool X11SelectionOwner::own(X11Representations content) {
    auto* c = x_.connection();
    content_ = std::move(content);
    // The time of the new ownership is not known yet; this placeholder stands until
    // confirmOwnership() replaces it.
    ownedSince_ = XCB_CURRENT_TIME;
    const xcb_window_t wanted = content_.empty() ? xcb_window_t{XCB_WINDOW_NONE} : window_;
    xcb_set_selection_owner(c, wanted, selection_, XCB_CURRENT_TIME);
    // SetSelectionOwner has no reply, so asking for the owner is how the outcome is learned. A
    // missing reply counts as failure.
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr);
    const bool got = reply && reply->owner == wanted;
    std::free(reply);
    owning_ = got && wanted != XCB_WINDOW_NONE;
    if (!owning_) content_.clear();
    return got;
}

// The mask drops the bit that marks events sent by a client, so those are handled like the
// server's own.
bool X11SelectionOwner::handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
            if (request.owner != window_ || request.selection != selection_) return false;
            onRequest(request);
            return true;
        }
        case XCB_SELECTION_CLEAR: {
            const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
            if (clear.owner != window_ || clear.selection != selection_) return false;
            // Running INCR transfers keep their own copies and finish.
            owning_ = false;
            content_.clear();
            return true;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            // Our own writes to the property arrive here as new values; only a deletion means that
            // the requestor has taken the chunk.
            if (notify.state != XCB_PROPERTY_DELETE) return false;
            const auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
                return t.requestor == notify.window && t.property == notify.atom;
            });
            if (transfer == transfers_.end()) return false;
            continueTransfer(transfer);
            return true;
        }
        default: return false;
    }
}

void X11SelectionOwner::onRequest(const xcb_selection_request_event_t& request) {
    // Clients of the last century leave the property out and mean the target's own name.
    const auto property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    // A refusal is answered too, with property None, so that the requestor does not wait in vain.
    const bool answered = owning_ && answer(request.requestor, request.target, property);
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = answered ? property : xcb_atom_t{XCB_ATOM_NONE};
    xcb_send_event(x_.connection(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(x_.connection());
}

// Writes the reply property but leaves notifying and flushing to onRequest(). False means the
// target is not offered, and nothing was written.
bool X11SelectionOwner::answer(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
    if (target == x_.atom("TARGETS")) {
        std::vector<xcb_atom_t> targets{x_.atom("TARGETS"), x_.atom("TIMESTAMP")};
        for (const auto& r : content_) targets.push_back(r.target);
        put(requestor, property, XCB_ATOM_ATOM, 32, reinterpret_cast<const char*>(targets.data()),
            targets.size() * sizeof(xcb_atom_t));
        return true;
    }
    if (target == x_.atom("TIMESTAMP")) {
        put(requestor, property, XCB_ATOM_INTEGER, 32, reinterpret_cast<const char*>(&ownedSince_), sizeof ownedSince_);
        return true;
    }
    const auto found =
        std::find_if(content_.begin(), content_.end(), [&](const X11Representation& r) { return r.target == target; });
    if (found == content_.end()) return false;
    // Exactly 262144 bytes still go in one property; one byte more starts a transfer.
    if (found->bytes->size() > kChunkBytes) {
        startTransfer(requestor, property, *found);
    } else {
        put(requestor, property, found->type, found->format, found->bytes->data(), found->bytes->size());
        if (onDelivered) onDelivered(requestor, target);
    }
    return true;
}

void X11SelectionOwner::put(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
                            const char* data, std::size_t bytes) {
    xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, window, property, type, format, units(bytes, format),
                        data);
}

void X11SelectionOwner::startTransfer(xcb_window_t requestor, xcb_atom_t property, const X11Representation& content) {
    // The requestor's deletions of the property pace the chunks, so we listen to its window.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before the INCR property is written, or a quick requestor's first deletion could be
    // missed.
    xcb_change_window_attributes(x_.connection(), requestor, XCB_CW_EVENT_MASK, &mask);
    // INCR announces a lower bound, so a size clamped to 32 bits remains a valid announcement.
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(content.bytes->size(), UINT32_MAX));
    put(requestor, property, x_.atom("INCR"), 32, reinterpret_cast<const char*>(&size), sizeof size);
    transfers_.push_back(Transfer{requestor, property, content});
    armTimeout(std::prev(transfers_.end()));
}

// Runs once per deletion, the first being that of the INCR property. 600 KiB (614400 bytes) goes
// out as 262144, 262144 and 90112 bytes; the fourth deletion finds offset equal to the size and
// gets the empty chunk. The chunk size is a multiple of 4, so no 16- or 32-bit unit is split
// between chunks.
void X11SelectionOwner::continueTransfer(std::list<Transfer>::iterator transfer) {
    const auto& bytes = *transfer->content.bytes;
    const auto length = std::min(kChunkBytes, bytes.size() - transfer->offset);
    put(transfer->requestor, transfer->property, transfer->content.type, transfer->content.format,
        bytes.data() + transfer->offset, length);
    xcb_flush(x_.connection());
    transfer->offset += length;
    if (length == 0) {
        // The zero-length chunk just written ends the transfer.
        const auto requestor = transfer->requestor;
        // Copied out because endTransfer() destroys the entry; the callback runs last, when the
        // list no longer holds this transfer.
        const auto target = transfer->content.target;
        endTransfer(transfer);
        if (onDelivered) onDelivered(requestor, target);
        return;
    }
    armTimeout(transfer);
}

// Restarts the limit, which therefore bounds the wait for each chunk and not the whole transfer.
void X11SelectionOwner::armTimeout(std::list<Transfer>::iterator transfer) {
    loop_.cancelTimer(transfer->timeout);
    transfer->timeout =
        loop_.startTimer(kTransferTimeout, [this, requestor = transfer->requestor, property = transfer->property] {
            // Looked up again by window and property, so the callback holds no iterator that an
            // erase could invalidate.
            const auto stale = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
                return t.requestor == requestor && t.property == property;
            });
            if (stale == transfers_.end()) return;
            // This timer has already fired, so its id is cleared before endTransfer() cancels
            // whatever is stored.
            stale->timeout = 0;
            endTransfer(stale);
        });
}

void X11SelectionOwner::endTransfer(std::list<Transfer>::iterator transfer) {
    loop_.cancelTimer(transfer->timeout);
    const auto requestor = transfer->requestor;
    transfers_.erase(transfer);
    // One window can have several transfers under different properties, and they share our single
    // event mask on it. Clearing it while another runs would silence the deletions that one waits
    // for.
    const bool stillUsed =
        std::any_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == requestor; });
    if (!stillUsed) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(x_.connection(), requestor, XCB_CW_EVENT_MASK, &none);
    }
    xcb_flush(x_.connection());
}

}  // namespace linuxlayer
