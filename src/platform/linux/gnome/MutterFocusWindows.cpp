/*
 * Gives the process id of the active program, or nothing where none is known or its id is not
 * positive.
 */
#include "platform/linux/gnome/MutterFocusWindows.h"

#include "platform/linux/atspi/ActiveProgram.h"

namespace linuxlayer {

std::optional<std::int64_t> MutterFocusWindows::focusedPid() {
    const auto program = activeProgram();
    return program && program->pid > 0 ? std::optional(program->pid) : std::nullopt;
}

}  // namespace linuxlayer
