#pragma once
// A process named by its pid and its start time, so that a pid the kernel hands out again later
// does not pass for the process that held it first.
#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <string>

namespace linuxlayer {

struct ProcessIdentity {
    pid_t pid = 0;
    std::uint64_t startTime = 0;  // clock ticks after boot, as the kernel reports it

    // The running process of that pid now; nothing when there is none or it is a zombie.
    static std::optional<ProcessIdentity> of(pid_t pid);
    // Whether this very process still runs.
    bool isRunning() const;
    // The file name of its executable ("gedit"), empty when it cannot be read.
    std::string executableName() const;

    bool operator==(const ProcessIdentity&) const = default;
};

}  // namespace linuxlayer
