#pragma once
// Which program's window is active, as the accessibility bus tells: where the compositor tells no
// other program (GNOME), the one way to know whom a keystroke reaches.
#include <optional>
#include <string>

namespace linuxlayer {

// The name the active window's program gives itself on the bus (GTK and Qt give their program
// name, "gnome-terminal-server", "konsole"); nothing when no program there has an active window.
std::optional<std::string> activeProgramName();

}  // namespace linuxlayer
