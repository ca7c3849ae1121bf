#pragma once
// The microphones the sound server offers.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct AudioSourceInfo {
    std::string uid;   // persistent identifier (a PulseAudio source name)
    std::string name;  // for display
    int inputChannels = 0;
};

class AudioDevices {
public:
    virtual ~AudioDevices() = default;
    // Input-capable sources in the server's order; monitors of outputs are not inputs. Never fails:
    // an unreachable server gives an empty list.
    virtual std::vector<AudioSourceInfo> sources() = 0;
    // Whether a source of that identifier exists right now.
    virtual bool sourceExists(const std::string& uid) = 0;
};

}  // namespace platform
