/*
 * Picks the first environment variable that is set and not empty, else a fixed path.
 */
#include "platform/linux/system/TemporaryDirectory.h"

#include <cstdlib>

namespace linuxlayer {

std::string userTemporaryDirectory() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        // "/run/user/1000//" becomes "/run/user/1000", while a lone "/" is kept.
        std::string dir = value;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        return dir;
    }
    return "/tmp";
}

}  // namespace linuxlayer
