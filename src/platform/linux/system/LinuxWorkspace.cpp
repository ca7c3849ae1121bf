/*
 * Judges whether a program has ended by its process when processOf finds one; hasWindow is asked
 * only for programs without a known process.
 */
#include "platform/linux/system/LinuxWorkspace.h"

#include "platform/linux/system/RunningApplication.h"
#include "platform/linux/system/TemporaryDirectory.h"

namespace linuxlayer {

bool LinuxWorkspace::isTerminated(const platform::Application& app) {
    if (const auto process = processOf(app)) return !process->isRunning();
    return !hasWindow(app);
}

std::string LinuxWorkspace::temporaryDirectory() { return userTemporaryDirectory(); }

}  // namespace linuxlayer
