/*
 * Connects KWin's window management protocol to the window model. create binds the manager and
 * waits for two round trips, so that the model can be filled before it returns. Each announced
 * window gets a proxy and a handle, and the proxy's listener uses the handle to pass events on to
 * the model under the right uuid. Closing a window removes all three, and activate sends a request
 * the other way.
 */
#include "platform/linux/wayland/PlasmaWindows.h"

#include <chrono>
#include <cstdint>

#include <wayland-client.h>
#include "plasma-window-management-client.h"

#include "platform/linux/wayland/WaylandConnection.h"

namespace linuxlayer {

namespace {

// Each of the two round trips gets a deadline of its own, so together they allow four seconds.
constexpr auto kAnswerTimeout = std::chrono::seconds(2);
// Windows by uuid came with version 13.
constexpr std::uint32_t kOldestVersion = 13, kNewestVersion = 16;

// Hands the model a change to the window whose proxy's listener `data` is.
template <class Change>
void on(void* data, Change change) {
    // The pointer is the handle that listen registered with the proxy.
    auto& handle = *static_cast<PlasmaWindows::Handle*>(data);
    change(handle.model, handle.uuid);
}

}  // namespace

std::unique_ptr<PlasmaWindows> PlasmaWindows::create(WaylandConnection& wayland) {
    const auto offered =
        wayland.usable() ? wayland.global(org_kde_plasma_window_management_interface.name) : std::nullopt;
    if (!offered || offered->version < kOldestVersion) return nullptr;
    auto* manager = static_cast<org_kde_plasma_window_management*>(
        wayland.bind(*offered, org_kde_plasma_window_management_interface, kNewestVersion));
    if (!manager) return nullptr;
    // The constructor adds the manager's listener, so it must run before the round trips that
    // bring the announcements.
    std::unique_ptr<PlasmaWindows> windows(new PlasmaWindows(wayland, manager));
    // The first answer announces the windows there are, the second tells all about each.
    for (int turn = 0; turn < 2; ++turn) wayland.roundtrip(platform::Clock::now() + kAnswerTimeout);
    // The round trips' outcome is not checked: a window not fully described by now stays out of
    // active() and ofProcess() until its initial state arrives.
    return windows;
}

PlasmaWindows::PlasmaWindows(WaylandConnection& wayland, org_kde_plasma_window_management* manager)
    : wayland_(wayland), manager_(manager) {
    // libwayland keeps a pointer to this table, hence static. Entries match the protocol's events
    // by position, and ignored events still need a function, since libwayland aborts on a null
    // one.
    static const org_kde_plasma_window_management_listener listener = {
        [](void*, org_kde_plasma_window_management*, std::uint32_t) {},
        [](void*, org_kde_plasma_window_management*, std::uint32_t) {},
        [](void*, org_kde_plasma_window_management*, wl_array*) {},
        [](void*, org_kde_plasma_window_management*, const char*) {},
        [](void* data, org_kde_plasma_window_management*, std::uint32_t, const char* uuid) {
            static_cast<PlasmaWindows*>(data)->announced(uuid);
        },
    };
    org_kde_plasma_window_management_add_listener(manager_, &listener, this);
}

PlasmaWindows::~PlasmaWindows() {
    // The window proxies go before the manager they were obtained from.
    for (auto& [uuid, handle] : handles_) org_kde_plasma_window_destroy(handle->window);
    org_kde_plasma_window_management_destroy(manager_);
}

// Once the connection is unusable, callers get none_ rather than the windows last heard of.
const PlasmaWindowModel& PlasmaWindows::model() const { return wayland_.usable() ? model_ : none_; }

void PlasmaWindows::announced(const std::string& uuid) {
    // A second announcement would otherwise make another proxy for the same window.
    if (handles_.count(uuid)) return;
    auto* window = org_kde_plasma_window_management_get_window_by_uuid(manager_, uuid.c_str());
    // The handle lives on the heap because its address is given to the listener and must stay the
    // same when ownership moves into the map.
    auto handle = std::make_unique<Handle>(Handle{*this, model_, uuid, window});
    // The model drops changes to a uuid it does not know, so the window is entered before its
    // events can arrive.
    model_.mapped(uuid);
    listen(*handle);
    handles_.emplace(uuid, std::move(handle));
}

// One static table serves every window; the handle passed as data tells them apart.
void PlasmaWindows::listen(Handle& handle) {
    static const org_kde_plasma_window_listener listener = {
        [](void* data, org_kde_plasma_window*, const char* title) {
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.titleChanged(uuid, title); });
        },
        [](void* data, org_kde_plasma_window*, const char* appId) {
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.appIdChanged(uuid, appId); });
        },
        [](void* data, org_kde_plasma_window*, std::uint32_t flags) {
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.stateChanged(uuid, flags); });
        },
        [](void*, org_kde_plasma_window*, std::int32_t) {},
        [](void*, org_kde_plasma_window*, const char*) {},
        [](void* data, org_kde_plasma_window*) {
            const auto& h = *static_cast<Handle*>(data);
            // gone destroys the handle, so h must not be used after this call.
            h.owner.gone(h);
        },
        [](void* data, org_kde_plasma_window*) {
            on(data, [](PlasmaWindowModel& m, const std::string& uuid) { m.initialState(uuid); });
        },
        [](void*, org_kde_plasma_window*, org_kde_plasma_window*) {},
        [](void* data, org_kde_plasma_window*, std::int32_t x, std::int32_t y, std::uint32_t width,
           std::uint32_t height) {
            // The protocol sends whole numbers, the size unsigned; the model's rectangle takes
            // doubles.
            const platform::Rect frame{double(x), double(y), double(width), double(height)};
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.geometryChanged(uuid, frame); });
        },
        [](void*, org_kde_plasma_window*) {},
        [](void* data, org_kde_plasma_window*, std::uint32_t pid) {
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.pidChanged(uuid, pid); });
        },
        [](void*, org_kde_plasma_window*, const char*) {},
        [](void*, org_kde_plasma_window*, const char*) {},
        [](void*, org_kde_plasma_window*, const char*, const char*) {},
        [](void*, org_kde_plasma_window*, const char*) {},
        [](void*, org_kde_plasma_window*, const char*) {},
        [](void* data, org_kde_plasma_window*, const char* name) {
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.resourceNameChanged(uuid, name); });
        },
    };
    org_kde_plasma_window_add_listener(handle.window, &listener, &handle);
}

// The window is closed: its proxy goes, and the handle with it (after this, from its own listener).
void PlasmaWindows::gone(const Handle& handle) {
    // Copied because erasing the entry destroys the handle while the uuid is still serving as the
    // key.
    const auto uuid = handle.uuid;
    model_.unmapped(uuid);
    org_kde_plasma_window_destroy(handle.window);
    handles_.erase(uuid);
}

void PlasmaWindows::activate(const std::string& uuid) {
    const auto handle = handles_.find(uuid);
    // A window closed in the meantime has no handle left, and the request is silently skipped.
    if (handle == handles_.end() || !wayland_.usable()) return;
    constexpr auto active = PlasmaWindowModel::kActive, minimized = PlasmaWindowModel::kMinimized;
    // The first argument says which flags to change, the second their new values: mask 3 with
    // value 1 sets active and clears minimized, so a minimized window is restored too. The model
    // is not touched here; it follows when KWin reports the new state.
    org_kde_plasma_window_set_state(handle->second->window, active | minimized, active);
}

}  // namespace linuxlayer
