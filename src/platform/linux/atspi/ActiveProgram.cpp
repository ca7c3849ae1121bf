#include "platform/linux/atspi/ActiveProgram.h"

#include "platform/linux/atspi/AtspiCalls.h"

namespace linuxlayer {

std::optional<std::string> activeProgramName() {
    if (const int status = atspi_init(); status != 0 && status != 1) return std::nullopt;
    GObjectRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return std::nullopt;
    const auto count =
        attempt([&](GError** e) { return atspi_accessible_get_child_count(desktop.object, e); }).value_or(0);
    for (int i = 0; i < count; ++i) {
        GObjectRef<AtspiAccessible> app(attempt([&](GError** e) {
                                            return atspi_accessible_get_child_at_index(desktop.object, i, e);
                                        }).value_or(nullptr));
        if (!app) continue;
        GObjectRef<AtspiAccessible> window(activeWindowOf(app.object));
        if (!window) continue;
        auto* name = attempt([&](GError** e) { return atspi_accessible_get_name(app.object, e); }).value_or(nullptr);
        if (!name) continue;
        std::string program(name);
        g_free(name);
        return program;
    }
    return std::nullopt;
}

}  // namespace linuxlayer
