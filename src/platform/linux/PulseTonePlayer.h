#pragma once
#include <cstdint>
#include <vector>

#include "platform/linux/PulseClient.h"

namespace linuxlayer {

// Plays short PCM clips (16-bit mono at tones::rate) as event sounds, each on a stream of its
// own that closes itself once drained. Never waits for the sound server.
class PulseTonePlayer {
public:
    explicit PulseTonePlayer(PulseClient& pulse);
    void play(const std::vector<std::int16_t>& clip);

private:
    PulseClient& pulse_;
};

}  // namespace linuxlayer
