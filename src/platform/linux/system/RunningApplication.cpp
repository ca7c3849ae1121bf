/*
 * Converts between a process identity and the workspace's application record; the start time
 * travels as decimal text in the instance field, which processOf() parses back.
 */
#include "platform/linux/system/RunningApplication.h"

#include <charconv>

namespace linuxlayer {

platform::Application applicationOf(const std::optional<ProcessIdentity>& process, DesktopEntries& entries,
                                    const std::string& windowClass, const std::string& windowInstance) {
    platform::Application app;
    if (process) {
        app.pid = process->pid;
        app.instance = std::to_string(process->startTime);
    }
    // Without a process the executable is empty, and only the window's class and instance can
    // match.
    const auto entry = entries.find(windowClass, windowInstance, process ? process->executableName() : "");
    if (entry) {
        app.name = entry->name;
        app.appID = entry->id;
    } else if (!windowClass.empty()) {
        app.name = windowClass;
        app.appID = windowClass;
    }
    return app;
}

std::optional<ProcessIdentity> processOf(const platform::Application& app) {
    std::uint64_t startTime = 0;
    const auto* begin = app.instance.data();
    const auto* end = begin + app.instance.size();
    // Parsing must consume the whole text: "123x" stops at the x and names no process.
    if (app.pid <= 0 || app.instance.empty() || std::from_chars(begin, end, startTime).ptr != end) return std::nullopt;
    return ProcessIdentity{static_cast<pid_t>(app.pid), startTime};
}

}  // namespace linuxlayer
