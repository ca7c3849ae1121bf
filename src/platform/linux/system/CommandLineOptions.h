#pragma once
// The helper's command line: --help, --version, and the trigger a desktop shortcut runs.
#include <optional>
#include <string_view>

namespace linuxlayer {

// The options answer and exit before anything reaches for the display, the buses or the sound
// server, so a packager's or a user's check works on a machine with no desktop at all; the trigger
// reaches for the session bus alone. Returns the exit code when the helper is not to run.
std::optional<int> answerOptions(int& argc, char** argv, std::string_view versionNumber);

}  // namespace linuxlayer
