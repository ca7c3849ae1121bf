/*
 * Walks the applications on the accessibility bus in order and takes the first that has both an
 * active window and a readable name, which activeProgramName() hands on without the pid.
 */
#include "platform/linux/atspi/ActiveProgram.h"

#include "platform/linux/atspi/AtspiCalls.h"

namespace linuxlayer {

std::optional<ActiveProgram> activeProgram() {
    if (!atspiConnected()) return std::nullopt;
    GObjectRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return std::nullopt;
    // A failed count becomes 0, so the loop is skipped and the answer is nothing.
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
        ActiveProgram program{name, 0};
        // ActiveProgram holds its own copy in a std::string, so the C string can go.
        g_free(name);
        // A failed request leaves 0 here, and the name is still returned.
        program.pid = attempt([&](GError** e) { return atspi_accessible_get_process_id(app.object, e); }).value_or(0);
        return program;
    }
    return std::nullopt;
}

std::optional<std::string> activeProgramName() {
    auto program = activeProgram();
    return program ? std::optional(std::move(program->name)) : std::nullopt;
}

}  // namespace linuxlayer
