#include "platform/linux/atspi/ActiveProgram.h"

#include "platform/linux/atspi/AtspiCalls.h"

namespace linuxlayer {

std::optional<ActiveProgram> activeProgram() {
    if (!atspiConnected()) return std::nullopt;
    std::optional<ActiveProgram> program;
    forEachApplication([&](AtspiAccessible* app) {
        GObjectRef<AtspiAccessible> window(activeWindowOf(app));
        if (!window) return false;
        auto* name = attempt([&](GError** e) { return atspi_accessible_get_name(app, e); }).value_or(nullptr);
        if (!name) return false;
        program = ActiveProgram{name, 0};
        g_free(name);
        program->pid = attempt([&](GError** e) { return atspi_accessible_get_process_id(app, e); }).value_or(0);
        return true;
    });
    return program;
}

std::optional<std::string> activeProgramName() {
    auto program = activeProgram();
    return program ? std::optional(std::move(program->name)) : std::nullopt;
}

}  // namespace linuxlayer
