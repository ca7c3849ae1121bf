#pragma once
#include <string>

namespace linuxlayer {

// The per-user directory for temporary files: $XDG_RUNTIME_DIR (private to the user), else
// $TMPDIR, else /tmp; without a trailing slash.
std::string userTemporaryDirectory();

}  // namespace linuxlayer
