/*
 * Opens a private libwayland connection, keeps the list of globals current through the registry
 * listener, and runs the socket's read cycle. The notifier, roundtrip() and waitFor() all end in
 * readAndDispatch(), so listeners run inside whichever of these calls is on the stack. Failed
 * reads and dispatches go to checkError(), which sets lost_; nothing clears it, so from then on
 * usable() is false and these calls return early.
 */
#include "platform/linux/wayland/WaylandConnection.h"

#include <poll.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <wayland-client.h>
#include <QAbstractEventDispatcher>
#include <QObject>
#include <QSocketNotifier>

#include "Log.h"

namespace linuxlayer {

namespace {

// How long the compositor gets to list its globals when we connect.
constexpr auto kRegistryTimeout = std::chrono::seconds(2);

// Rounds up, so 0.4 ms left becomes 1 and the waiting loops don't spin on zero timeouts. A past
// deadline gives 0, since poll() takes a negative timeout as no limit.
int millisecondsUntil(platform::TimePoint deadline) {
    const auto left = deadline - platform::Clock::now();
    if (left <= platform::Duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

WaylandConnection::WaylandConnection() {
    // libwayland would try "wayland-0" without the variable; a session without it has no compositor.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return;
    display_ = wl_display_connect(nullptr);
    if (!display_) return;
    registry_ = wl_display_get_registry(display_);
    // Static because libwayland keeps the pointer to the listener, not a copy.
    static const wl_registry_listener listener = {&WaylandConnection::announced, &WaylandConnection::removed};
    wl_registry_add_listener(registry_, &listener, this);

    // Receiver of both connections below: destroying it disconnects the lambdas that hold `this`.
    context_ = std::make_unique<QObject>();
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(), [this] { dispatchPending(); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // Requests made since the last wake-up go out before the loop sleeps.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context_.get(), [this] { flush(); });
    }
    // The globals arrive as events, so the list is complete only once this returns true; a partial
    // one is dropped.
    if (!roundtrip(platform::Clock::now() + kRegistryTimeout)) globals_.clear();
}

WaylandConnection::~WaylandConnection() {
    // The Qt side goes first, so no callback runs on a closed display. The registry belongs to the
    // display and has to go before the disconnect.
    notifier_.reset();
    context_.reset();
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
}

void WaylandConnection::announced(void* data, wl_registry* /*registry*/, std::uint32_t name, const char* interface,
                                  std::uint32_t version) {
    static_cast<WaylandConnection*>(data)->globals_.push_back({name, interface, version});
}

void WaylandConnection::removed(void* data, wl_registry* /*registry*/, std::uint32_t name) {
    auto& globals = static_cast<WaylandConnection*>(data)->globals_;
    // `name` is the compositor's number for one global, so other globals of the same interface
    // stay.
    globals.erase(std::remove_if(globals.begin(), globals.end(), [&](const Global& g) { return g.name == name; }),
                  globals.end());
}

std::optional<WaylandConnection::Global> WaylandConnection::global(const std::string& interface) const {
    const auto found =
        std::find_if(globals_.begin(), globals_.end(), [&](const Global& g) { return g.interface == interface; });
    if (found == globals_.end()) return std::nullopt;
    return *found;
}

void* WaylandConnection::bind(const wl_interface& interface, std::uint32_t maxVersion) {
    const auto offered = usable() ? global(interface.name) : std::nullopt;
    if (!offered) return nullptr;
    return bind(*offered, interface, maxVersion);
}

void* WaylandConnection::bind(const Global& global, const wl_interface& interface, std::uint32_t maxVersion) {
    if (!usable()) return nullptr;
    // Binding above the announced version is a protocol error, which ends the connection:
    // announced 3 with `maxVersion` 4 binds 3.
    return wl_registry_bind(registry_, global.name, &interface, std::min(global.version, maxVersion));
}

void WaylandConnection::dispatchPending() { readAndDispatch(0, -1, 0, nullptr); }

bool WaylandConnection::roundtrip(platform::TimePoint deadline) {
    if (!usable()) return false;
    bool done = false;
    static const wl_callback_listener listener = {
        [](void* data, wl_callback* /*callback*/, std::uint32_t /*serial*/) { *static_cast<bool*>(data) = true; }};
    // The compositor answers in order, so the callback fires after the events of requests sent
    // earlier.
    auto* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &listener, &done);
    while (!done && usable() && platform::Clock::now() < deadline) {
        readAndDispatch(millisecondsUntil(deadline), -1, 0, nullptr);
    }
    // Needed on a timeout too: a late answer would otherwise write to `done` after it has left the
    // stack.
    wl_callback_destroy(callback);
    return done;
}

std::optional<short> WaylandConnection::waitFor(int fd, short events, platform::TimePoint deadline) {
    for (;;) {
        if (!usable()) return std::nullopt;
        short revents = 0;
        // A turn may end for the display's events alone, leaving `revents` at 0; the loop then
        // waits out the remaining time. A deadline already past still gets one poll without
        // waiting.
        readAndDispatch(millisecondsUntil(deadline), fd, events, &revents);
        if (revents != 0) return revents;
        if (platform::Clock::now() >= deadline) return std::nullopt;
    }
}

// One turn of the display's read protocol: queued events first, our requests out, then a wait of
// at most `timeoutMs` for the display (and `extraFd`), the events read if any came, and handled.
// Whoever reads the socket holds the only prepared read; nothing here dispatches while it is held.
void WaylandConnection::readAndDispatch(int timeoutMs, int extraFd, short extraEvents, short* extraRevents) {
    if (!usable()) return;
    // Preparing fails while events are queued; they are handled first, or poll() could sleep with
    // events already in memory.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) return checkError();
    }
    // With the socket full, POLLOUT ends the wait once there is room, and the next turn's flush
    // sends the rest.
    const bool unsent = wl_display_flush(display_) < 0 && errno == EAGAIN;
    pollfd fds[2] = {{wl_display_get_fd(display_), short(POLLIN | (unsent ? POLLOUT : 0)), 0},
                     {extraFd, extraEvents, 0}};
    const int ready = ::poll(fds, extraFd >= 0 ? 2 : 1, timeoutMs);
    // A prepared read must end in a read or a cancel. Timeouts, a failed poll() and wake-ups for
    // the other descriptor or for POLLOUT alone take the cancel.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
        if (wl_display_read_events(display_) < 0) return checkError();
    } else {
        wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0) return checkError();
    if (ready > 0 && extraRevents) *extraRevents = fds[1].revents;
}

void WaylandConnection::flush() {
    if (!usable()) return;
    // A full socket (EAGAIN) is written on the next turn, which polls for room.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) checkError();
}

void WaylandConnection::checkError() {
    const int error = wl_display_get_error(display_);
    if (lost_ || error == 0) return;
    lost_ = true;
    // A closed socket stays readable, so an enabled notifier would wake the Qt loop again and
    // again.
    if (notifier_) notifier_->setEnabled(false);
    Diag::log(std::string("wayland: связь с композитором потеряна (") + std::strerror(error) + ")");
}

}  // namespace linuxlayer
