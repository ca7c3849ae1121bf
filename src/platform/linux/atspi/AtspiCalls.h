#pragma once
// The small pieces of libatspi's calls that the readers of the accessibility bus share.
#include <optional>
#include <utility>

#include <atspi/atspi.h>

namespace linuxlayer {

template <typename T>
struct GObjectRef {
    T* object;
    explicit GObjectRef(T* o) : object(o) {}
    ~GObjectRef() {
        if (object) g_object_unref(object);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    explicit operator bool() const { return object != nullptr; }
};

// Whether libatspi reached the accessibility bus. It tries once: after a failed first try a second
// atspi_init() answers "done already", and the next call that needs the bus aborts the process.
inline bool atspiConnected() {
    static const bool connected = [] {
        const int status = atspi_init();
        return status == 0 || status == 1;
    }();
    return connected;
}

// Runs one AT-SPI call with an error slot; a failure is nothing.
template <typename Call>
auto attempt(Call call) -> std::optional<decltype(call(std::declval<GError**>()))> {
    GError* error = nullptr;
    auto result = call(&error);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    return result;
}

inline bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
    GObjectRef<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.object, state);
}

// The application's window that the window manager made active, new reference or null.
inline AtspiAccessible* activeWindowOf(AtspiAccessible* app) {
    const auto count = attempt([&](GError** e) { return atspi_accessible_get_child_count(app, e); }).value_or(0);
    for (int i = 0; i < count; ++i) {
        auto* window =
            attempt([&](GError** e) { return atspi_accessible_get_child_at_index(app, i, e); }).value_or(nullptr);
        if (!window) continue;
        if (hasState(window, ATSPI_STATE_ACTIVE)) return window;
        g_object_unref(window);
    }
    return nullptr;
}

// The applications registered on the bus, in the desktop's order, until `visit` says stop.
template <typename Visit>
void forEachApplication(Visit visit) {
    GObjectRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return;
    const auto count =
        attempt([&](GError** e) { return atspi_accessible_get_child_count(desktop.object, e); }).value_or(0);
    for (int i = 0; i < count; ++i) {
        GObjectRef<AtspiAccessible> app(attempt([&](GError** e) {
                                            return atspi_accessible_get_child_at_index(desktop.object, i, e);
                                        }).value_or(nullptr));
        if (app && visit(app.object)) return;
    }
}

}  // namespace linuxlayer
