/*
 * Keeps a model of KWin's windows up to date from Wayland events and sends focus requests back.
 * create() binds the window management global, and the constructor's listener passes each
 * announced uuid to announced(), which makes a proxy and a Handle for that window. The proxy's
 * events then reach the model through on(), until unmapped leads to gone(), which removes the
 * window from the model and from handles_. The two are changed together, so both hold the same
 * uuids. Events arrive only while the connection is read, which create() does twice before it
 * returns.
 */
#include "platform/linux/wayland/PlasmaWindows.h"

#include <chrono>
#include <cstdint>

#include <wayland-client.h>
#include "plasma-window-management-client.h"

#include "platform/linux/wayland/WaylandConnection.h"

namespace linuxlayer {

namespace {

// Each turn in create() counts its own deadline from the moment it starts, so two slow answers may
// take about four seconds together.
constexpr auto kAnswerTimeout = std::chrono::seconds(2);
// Windows by uuid came with version 13.
constexpr std::uint32_t kOldestVersion = 13, kNewestVersion = 16;

// Hands the model a change to the window whose proxy's listener `data` is.
template <class Change>
void on(void* data, Change change) {
    // `data` is the pointer listen() registered. The Handle sits on the heap behind a unique_ptr,
    // so its address holds while handles_ grows or shrinks.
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
    // The constructor attaches the manager's listener, so it has to run before the first round
    // trip, whose events would otherwise find no handler.
    std::unique_ptr<PlasmaWindows> windows(new PlasmaWindows(wayland, manager));
    // The first answer announces the windows there are, the second tells all about each.
    for (int turn = 0; turn < 2; ++turn) wayland.roundtrip(platform::Clock::now() + kAnswerTimeout);
    // What the round trips return is not looked at: after a timeout the model may still be partly
    // filled, and later events complete it.
    return windows;
}

PlasmaWindows::PlasmaWindows(WaylandConnection& wayland, org_kde_plasma_window_management* manager)
    : wayland_(wayland), manager_(manager) {
    // Each handler by its name: the installed protocol may list events newer than the version bound,
    // which the compositor never sends and which stay empty.
    static const auto listener = [] {
        // Static because libwayland keeps the pointer, not a copy. It aborts on an event whose
        // handler is null, so the events ignored here still need an empty function.
        org_kde_plasma_window_management_listener l{};
        l.show_desktop_changed = [](void*, org_kde_plasma_window_management*, std::uint32_t) {};
        l.window = [](void*, org_kde_plasma_window_management*, std::uint32_t) {};
        l.stacking_order_changed = [](void*, org_kde_plasma_window_management*, wl_array*) {};
        l.stacking_order_uuid_changed = [](void*, org_kde_plasma_window_management*, const char*) {};
        l.window_with_uuid = [](void* data, org_kde_plasma_window_management*, std::uint32_t, const char* uuid) {
            static_cast<PlasmaWindows*>(data)->announced(uuid);
        };
        return l;
    }();
    org_kde_plasma_window_management_add_listener(manager_, &listener, this);
}

PlasmaWindows::~PlasmaWindows() {
    // The proxies go while the handles their listeners point to still exist; the map frees those
    // after this body. The connection must outlive this object.
    for (auto& [uuid, handle] : handles_) org_kde_plasma_window_destroy(handle->window);
    org_kde_plasma_window_management_destroy(manager_);
}

const PlasmaWindowModel& PlasmaWindows::model() const { return wayland_.usable() ? model_ : none_; }

void PlasmaWindows::announced(const std::string& uuid) {
    // A repeated uuid must stop here: emplace would refuse the second handle and free it, leaving
    // its new proxy with a dangling listener pointer.
    if (handles_.count(uuid)) return;
    auto* window = org_kde_plasma_window_management_get_window_by_uuid(manager_, uuid.c_str());
    auto handle = std::make_unique<Handle>(Handle{*this, model_, uuid, window});
    model_.mapped(uuid);
    listen(*handle);
    handles_.emplace(uuid, std::move(handle));
}

void PlasmaWindows::listen(Handle& handle) {
    // Named as the window management's are, for the same reason.
    static const auto listener = [] {
        org_kde_plasma_window_listener l{};
        l.title_changed = [](void* data, org_kde_plasma_window*, const char* title) {
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.titleChanged(uuid, title); });
        };
        l.app_id_changed = [](void* data, org_kde_plasma_window*, const char* appId) {
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.appIdChanged(uuid, appId); });
        };
        l.state_changed = [](void* data, org_kde_plasma_window*, std::uint32_t flags) {
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.stateChanged(uuid, flags); });
        };
        l.virtual_desktop_changed = [](void*, org_kde_plasma_window*, std::int32_t) {};
        l.themed_icon_name_changed = [](void*, org_kde_plasma_window*, const char*) {};
        l.unmapped = [](void* data, org_kde_plasma_window*) {
            // gone() frees the Handle `h` refers to, so nothing may use it afterwards.
            const auto& h = *static_cast<Handle*>(data);
            h.owner.gone(h);
        };
        l.initial_state = [](void* data, org_kde_plasma_window*) {
            on(data, [](PlasmaWindowModel& m, const std::string& uuid) { m.initialState(uuid); });
        };
        l.parent_window = [](void*, org_kde_plasma_window*, org_kde_plasma_window*) {};
        l.geometry = [](void* data, org_kde_plasma_window*, std::int32_t x, std::int32_t y, std::uint32_t width,
                        std::uint32_t height) {
            const platform::Rect frame{double(x), double(y), double(width), double(height)};
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.geometryChanged(uuid, frame); });
        };
        l.icon_changed = [](void*, org_kde_plasma_window*) {};
        l.pid_changed = [](void* data, org_kde_plasma_window*, std::uint32_t pid) {
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.pidChanged(uuid, pid); });
        };
        l.virtual_desktop_entered = [](void*, org_kde_plasma_window*, const char*) {};
        l.virtual_desktop_left = [](void*, org_kde_plasma_window*, const char*) {};
        l.application_menu = [](void*, org_kde_plasma_window*, const char*, const char*) {};
        l.activity_entered = [](void*, org_kde_plasma_window*, const char*) {};
        l.activity_left = [](void*, org_kde_plasma_window*, const char*) {};
        l.resource_name_changed = [](void* data, org_kde_plasma_window*, const char* name) {
            on(data, [&](PlasmaWindowModel& m, const std::string& uuid) { m.resourceNameChanged(uuid, name); });
        };
        return l;
    }();
    org_kde_plasma_window_add_listener(handle.window, &listener, &handle);
}

// The window is closed: its proxy goes, and the handle with it (after this, from its own listener).
void PlasmaWindows::gone(const Handle& handle) {
    // A copy, since erase() destroys the handle that owns the original.
    const auto uuid = handle.uuid;
    model_.unmapped(uuid);
    org_kde_plasma_window_destroy(handle.window);
    handles_.erase(uuid);
}

void PlasmaWindows::activate(const std::string& uuid) {
    const auto handle = handles_.find(uuid);
    // A window closed in the meantime is no longer in the map, so the request is dropped silently.
    if (handle == handles_.end() || !wayland_.usable()) return;
    constexpr auto active = PlasmaWindowModel::kActive, minimized = PlasmaWindowModel::kMinimized;
    // The first argument says which bits to change, the second their new values: mask 3 with value
    // 1 sets active, clears minimized and leaves the other flags alone.
    org_kde_plasma_window_set_state(handle->second->window, active | minimized, active);
}

}  // namespace linuxlayer
