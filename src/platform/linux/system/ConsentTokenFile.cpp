#include "platform/linux/system/ConsentTokenFile.h"

#include <sys/stat.h>
#include <cstdlib>
#include <string>

namespace linuxlayer {

namespace {

std::string stateHome() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') return state;  // a relative one is invalid, and ignored
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.local/state";
}

// Every folder on the way, as `mkdir -p` with mode 0700 makes them; an existing one stays as it is.
void makeFolders(const std::string& path) {
    for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(path.c_str(), 0700);
}

}  // namespace

PrivateFile consentTokenFile() {
    const auto folder = stateHome() + "/dictation-helper";
    makeFolders(folder);
    return PrivateFile(folder + "/remote-desktop-token", 4096);
}

}  // namespace linuxlayer
