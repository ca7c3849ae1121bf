#include "platform/linux/x11/XcbConnection.h"

#include <poll.h>

#include <algorithm>
#include <utility>

#include <xcb/xfixes.h>
#include <QAbstractEventDispatcher>
#include <QObject>
#include <QSocketNotifier>

namespace linuxlayer {

namespace {

constexpr std::uint8_t kResponseTypeMask = 0x7f;  // without the sent-event bit

}  // namespace

// The source is left with a null owner, so its destructor does not end the subscription that has
// just moved here.
XcbConnection::Subscription::Subscription(Subscription&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), id_(std::exchange(other.id_, 0)) {}

XcbConnection::Subscription& XcbConnection::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The subscription held so far ends before the new one is taken over; otherwise its
        // handler would stay in the table with nobody left to remove it.
        if (owner_) owner_->unsubscribe(id_);
        owner_ = std::exchange(other.owner_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

XcbConnection::Subscription::~Subscription() {
    if (owner_) owner_->unsubscribe(id_);
}

XcbConnection::XcbConnection() : context_(std::make_unique<QObject>()) {
    int screenNumber = 0;
    // xcb_connect() returns an object even on failure, so connection_ is not null and usable() can
    // ask it for the error. Returning early then leaves root_ at none and no notifier.
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (!usable()) return;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // For a display such as ":0.1" screenNumber is 1, so the iterator moves on once.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem > 0) root_ = screens.data->root;

    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(), [this] { dispatchPending(); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // Only what replies already pulled in: the socket itself wakes the notifier.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context_.get(), [this] {
            while (XcbOwned<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection_)}) dispatch(*event);
        });
    }
}

XcbConnection::~XcbConnection() {
    // The notifier goes first, as it watches the descriptor that disconnecting closes.
    notifier_.reset();
    xcb_disconnect(connection_);
}

bool XcbConnection::usable() const { return xcb_connection_has_error(connection_) == 0; }

xcb_atom_t XcbConnection::atom(const std::string& name) {
    if (const auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data());
    const XcbOwned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    // A failure is not cached, so the next call asks the server again.
    if (!reply) return XCB_ATOM_NONE;
    atoms_.emplace(name, reply->atom);
    return reply->atom;
}

std::string XcbConnection::atomName(xcb_atom_t atom) {
    for (const auto& [name, value] : atoms_) {
        if (value == atom) return name;
    }
    const XcbOwned<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply) return {};
    std::string name(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    atoms_.emplace(name, atom);
    return name;
}

std::uint8_t XcbConnection::firstEvent(xcb_extension_t& extension) {
    const auto* data = xcb_get_extension_data(connection_, &extension);
    // Zero cannot be mistaken for a real code, as extension events are numbered from 64 upwards.
    return data && data->present ? data->first_event : 0;
}

std::uint8_t XcbConnection::xfixesFirstEvent() { return firstEvent(xcb_xfixes_id); }

XcbConnection::Subscription XcbConnection::subscribe(std::initializer_list<std::uint8_t> types, Handler handler) {
    // Ids only grow and are not reused, so an id noted during dispatch() cannot come to mean a
    // newer subscriber. The map's order also makes handlers run in order of subscription.
    const auto id = nextId_++;
    subscribers_.emplace(id, Entry{types, std::make_shared<Handler>(std::move(handler))});
    return Subscription(this, id);
}

void XcbConnection::unsubscribe(std::uint64_t id) { subscribers_.erase(id); }

void XcbConnection::dispatch(const xcb_generic_event_t& event) {
    // A PropertyNotify sent by another client arrives as 0x9c; the mask makes it 0x1c, the same 28
    // as one from the server.
    const auto type = static_cast<std::uint8_t>(event.response_type & kResponseTypeMask);
    // Handlers may change the table; each runs from its own reference and only if still subscribed.
    std::vector<std::pair<std::uint64_t, std::weak_ptr<Handler>>> matching;
    for (const auto& [id, entry] : subscribers_) {
        if (std::find(entry.types.begin(), entry.types.end(), type) != entry.types.end()) {
            matching.emplace_back(id, entry.handler);
        }
    }
    for (const auto& [id, weak] : matching) {
        if (!subscribers_.contains(id)) continue;
        // The locked reference keeps the handler alive until it returns, even if it ends its own
        // subscription.
        if (const auto handler = weak.lock()) (*handler)(event);
    }
}

void XcbConnection::dispatchPending() {
    if (!usable()) {
        // A lost server keeps the socket readable for ever; stop listening to it.
        if (notifier_ && notifier_->isEnabled()) {
            notifier_->setEnabled(false);
            if (onLost) onLost();
        }
        return;
    }
    while (XcbOwned<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) dispatch(*event);
}

XcbOwned<xcb_generic_event_t> XcbConnection::waitForEvent(
    platform::TimePoint deadline, const std::function<bool(const xcb_generic_event_t&)>& wanted) {
    xcb_flush(connection_);
    while (usable()) {
        while (XcbOwned<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
            // The wanted event goes to the caller alone; its subscribers do not see it.
            if (wanted(*event)) return event;
            dispatch(*event);
        }
        // Rounded up, so that 0.4 ms left becomes a poll of 1 ms. Rounding down would give 0 and
        // end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - platform::Clock::now());
        if (left.count() <= 0) break;
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    // Reached both at the deadline and when the connection is lost.
    return nullptr;
}

}  // namespace linuxlayer
