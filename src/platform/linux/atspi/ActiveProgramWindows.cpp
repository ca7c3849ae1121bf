/*
 * Reports the active program's pid, turning the 0 that stands for a failed request into nothing.
 */
#include "platform/linux/atspi/ActiveProgramWindows.h"

#include "platform/linux/atspi/ActiveProgram.h"

namespace linuxlayer {

std::optional<std::int64_t> ActiveProgramWindows::focusedPid() {
    const auto program = activeProgram();
    return program && program->pid > 0 ? std::optional(program->pid) : std::nullopt;
}

}  // namespace linuxlayer
