#pragma once
// Which program's window is active, as the accessibility bus tells: where the compositor tells no
// other program (GNOME), the one way to know whom a keystroke reaches.
#include <cstdint>
#include <optional>
#include <string>

namespace linuxlayer {

struct ActiveProgram {
    std::string name;  // what it calls itself on the bus: GTK and Qt give their program name
    std::int64_t pid = 0;
};

// The program with an active window ("gnome-terminal-server", "konsole"); nothing when no program
// there has one.
std::optional<ActiveProgram> activeProgram();
// Its name alone.
std::optional<std::string> activeProgramName();

}  // namespace linuxlayer
