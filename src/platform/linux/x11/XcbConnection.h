#pragma once
// Our own connection to the X server, apart from Qt's, shared by the X11 services. Its events are
// read on the main thread's Qt loop and handed to the subscribers of their response type.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

#include "platform/RunLoop.h"

class QObject;
class QSocketNotifier;

namespace linuxlayer {

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
// Replies, errors and events that xcb hands over for us to free.
template <typename T>
using XcbOwned = std::unique_ptr<T, XcbFree>;

class XcbConnection {
public:
    using Handler = std::function<void(const xcb_generic_event_t&)>;

    // Ends the subscription when destroyed. The connection must outlive it.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

    private:
        friend class XcbConnection;
        Subscription(XcbConnection* owner, std::uint64_t id) : owner_(owner), id_(id) {}
        XcbConnection* owner_ = nullptr;
        std::uint64_t id_ = 0;
    };

    // Connects to $DISPLAY; construct after the QApplication. Without a server, usable() is false
    // and requests on connection() fail quietly (no replies), so services answer as absent.
    XcbConnection();
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    bool usable() const;
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    // Interned on first use, then cached; XCB_ATOM_NONE when the server does not answer.
    xcb_atom_t atom(const std::string& name);
    // Empty for an unknown atom.
    std::string atomName(xcb_atom_t atom);

    // The first event code of an extension, 0 when the server lacks it.
    std::uint8_t firstEvent(xcb_extension_t& extension);
    std::uint8_t xfixesFirstEvent();

    // `handler` gets every event whose response type, without the sent-event bit, is one of
    // `types` (0 is the error of an unchecked request). Handlers run on the main thread and may
    // subscribe and unsubscribe, also themselves.
    [[nodiscard]] Subscription subscribe(std::initializer_list<std::uint8_t> types, Handler handler);

    // Hands every event the server has sent so far to its subscribers, now. The loop does this by
    // itself: when the socket is readable, and before it sleeps for the events that replies
    // pulled into xcb's queue without waking the socket.
    void dispatchPending();

    // Runs once, on the main thread, when the loop finds the server gone.
    std::function<void()> onLost;

    // Blocks until an event for which `wanted` is true arrives, or the deadline; other events
    // go to their subscribers meanwhile. For the few places that must finish before returning,
    // such as handing the clipboard over at exit.
    XcbOwned<xcb_generic_event_t> waitForEvent(platform::TimePoint deadline,
                                               const std::function<bool(const xcb_generic_event_t&)>& wanted);

private:
    struct Entry {
        std::vector<std::uint8_t> types;
        std::shared_ptr<Handler> handler;
    };

    void dispatch(const xcb_generic_event_t& event);
    void unsubscribe(std::uint64_t id);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
    std::map<std::uint64_t, Entry> subscribers_;
    std::uint64_t nextId_ = 1;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace linuxlayer
