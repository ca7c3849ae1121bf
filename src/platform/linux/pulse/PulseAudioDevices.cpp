/*
 * Lists the sound server's sources and looks one up by name, each under the loop's lock.
 */
#include "platform/linux/pulse/PulseAudioDevices.h"

namespace linuxlayer {

std::vector<platform::AudioSourceInfo> PulseAudioDevices::sources() {
    PulseLoop::Lock lock(loop_);
    std::vector<platform::AudioSourceInfo> list;
    for (auto& source : loop_.sourcesLocked()) {
        if (source.monitor) continue;
        list.push_back({std::move(source.name), std::move(source.description), source.spec.channels});
    }
    return list;
}

// False alike for an empty uid, an unknown source and a monitor, so it agrees with what sources()
// lists.
bool PulseAudioDevices::sourceExists(const std::string& uid) {
    if (uid.empty()) return false;
    PulseLoop::Lock lock(loop_);
    const auto source = loop_.sourceLocked(uid);
    return source && !source->monitor;
}

}  // namespace linuxlayer
