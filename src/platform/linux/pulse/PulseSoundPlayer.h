#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "platform/SoundPlayer.h"
#include "platform/linux/pulse/PulseLoop.h"

namespace linuxlayer {

// The helper's own three sounds, played as event sounds, each on a stream of its own that
// closes itself once drained: play() only hands the clip to the sound server.
class PulseSoundPlayer final : public platform::SoundPlayer {
public:
    explicit PulseSoundPlayer(PulseLoop& pulse);
    void play(platform::Sound sound) override;

private:
    PulseLoop& pulse_;
    std::map<platform::Sound, std::vector<std::int16_t>> clips_;
};

}  // namespace linuxlayer
