/*
 * Filters the audio server's sources down to usable microphones, and checks a stored identifier
 * against the sources that exist now.
 */
#include "AudioInputDevice.h"

std::vector<AudioInputDevice> AudioInputDevice::all(platform::AudioDevices& devices) {
    std::vector<AudioInputDevice> list;
    for (auto& source : devices.sources()) {
        if (source.inputChannels < 1 || source.uid.empty() || source.name.empty()) continue;
        list.push_back({std::move(source.uid), std::move(source.name)});
    }
    return list;
}

std::optional<std::string> AudioInputDevice::deviceID(platform::AudioDevices& devices, const std::string& uid) {
    // The empty text is tested first, so the server is not asked about it.
    if (uid.empty() || !devices.sourceExists(uid)) return std::nullopt;
    return uid;
}
