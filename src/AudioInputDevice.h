#pragma once
// The microphones offered to the parent for the `micDeviceUID` setting.
#include <optional>
#include <string>
#include <vector>

#include "platform/AudioDevices.h"

struct AudioInputDevice {
    std::string uid;
    std::string name;

    bool operator==(const AudioInputDevice&) const = default;

    // Every source with at least one input channel, in the server's order; never fails.
    static std::vector<AudioInputDevice> all(platform::AudioDevices& devices);
    // The device for a stored identifier, when it exists now; nothing for the empty text.
    static std::optional<std::string> deviceID(platform::AudioDevices& devices, const std::string& uid);
};
