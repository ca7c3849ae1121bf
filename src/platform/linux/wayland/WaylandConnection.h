#pragma once
// Our own connection to the Wayland compositor, apart from Qt's, shared by the Wayland services.
// Its events are read on the main thread's Qt loop; a service that must wait for an answer waits
// in waitFor(), which keeps the display's events flowing meanwhile. A compositor that goes away is
// logged once; the services then answer as absent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunLoop.h"

struct wl_display;
struct wl_registry;
struct wl_interface;
class QObject;
class QSocketNotifier;

namespace linuxlayer {

class WaylandConnection {
public:
    struct Global {
        std::uint32_t name = 0;
        std::string interface;
        std::uint32_t version = 0;
    };

    // Connects to $WAYLAND_DISPLAY; construct after the QApplication. Without it, or without a
    // compositor there, usable() is false and no global is offered.
    WaylandConnection();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    bool usable() const { return display_ != nullptr && !lost_; }
    wl_display* display() const { return display_; }

    // The compositor's globals as it announced them at connection time, and since.
    const std::vector<Global>& globals() const { return globals_; }
    std::optional<Global> global(const std::string& interface) const;
    // Binds the global at the lower of its version and `maxVersion`; nullptr when not offered.
    void* bind(const wl_interface& interface, std::uint32_t maxVersion);
    // The same for one of several globals of an interface (outputs, seats).
    void* bind(const Global& global, const wl_interface& interface, std::uint32_t maxVersion);

    // Hands the events that have arrived so far to their listeners, without waiting.
    void dispatchPending();
    // Sends our requests and waits until the compositor has handled them and sent their events,
    // at most until the deadline; false when the time ran out or the compositor is gone.
    bool roundtrip(platform::TimePoint deadline);
    // Waits until `fd` shows one of `events` (poll(2) flags) and returns them, handling the
    // display's events meanwhile; nothing once the deadline has passed or the compositor is gone.
    std::optional<short> waitFor(int fd, short events, platform::TimePoint deadline);

private:
    static void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version);
    static void removed(void* data, wl_registry* registry, std::uint32_t name);
    void readAndDispatch(int timeoutMs, int extraFd, short extraEvents, short* extraRevents);
    void flush();
    void checkError();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::vector<Global> globals_;
    bool lost_ = false;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace linuxlayer
