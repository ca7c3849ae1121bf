#pragma once
// The microphones: sound server sources that are not monitors of an output.
#include "platform/AudioDevices.h"
#include "platform/linux/pulse/PulseLoop.h"

namespace linuxlayer {

class PulseAudioDevices final : public platform::AudioDevices {
public:
    explicit PulseAudioDevices(PulseLoop& loop) : loop_(loop) {}
    std::vector<platform::AudioSourceInfo> sources() override;
    bool sourceExists(const std::string& uid) override;

private:
    PulseLoop& loop_;
};

}  // namespace linuxlayer
