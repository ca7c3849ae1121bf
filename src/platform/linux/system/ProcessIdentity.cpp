#include "platform/linux/system/ProcessIdentity.h"

#include <unistd.h>
#include <fstream>
#include <sstream>

namespace linuxlayer {

namespace {

struct StatFields {
    char state = '?';
    std::uint64_t startTime = 0;
};

// /proc/PID/stat: "pid (comm) state ppid ..."; the command may hold spaces and parentheses,
// so the fields are counted from the last closing parenthesis. The start time is field 22.
std::optional<StatFields> readStat(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(close + 1));
    StatFields fields;
    rest >> fields.state;
    std::string skipped;
    for (int field = 4; field < 22; ++field) rest >> skipped;
    rest >> fields.startTime;
    if (!rest) return std::nullopt;
    return fields;
}

}  // namespace

std::optional<ProcessIdentity> ProcessIdentity::of(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto stat = readStat(pid);
    if (!stat || stat->state == 'Z' || stat->state == 'X') return std::nullopt;
    return ProcessIdentity{pid, stat->startTime};
}

bool ProcessIdentity::isRunning() const { return of(pid) == *this; }

std::string ProcessIdentity::executableName() const {
    char buffer[4096];
    const auto length = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
    std::string path;
    if (length > 0) {
        path.assign(buffer, static_cast<std::size_t>(length));
        constexpr std::string_view deleted = " (deleted)";  // the binary was replaced by an update
        if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    } else {
        // Another user's process hides its executable; its command name still tells.
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::getline(comm, path);
    }
    return path.substr(path.rfind('/') + 1);
}

}  // namespace linuxlayer
