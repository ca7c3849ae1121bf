#pragma once
// Sounds of the simulated desktop: each play is noted with the virtual time it began.
#include <string>
#include <vector>

#include "platform/SoundPlayer.h"
#include "platform/sim/SimRunLoop.h"

namespace sim {

class SimSoundPlayer final : public platform::SoundPlayer {
public:
    explicit SimSoundPlayer(SimRunLoop& loop) : loop_(loop) {}

    struct Played {
        platform::Sound sound;
        platform::TimePoint at;
    };
    std::vector<Played> played;

    void play(platform::Sound sound) override { played.push_back({sound, loop_.now()}); }
    // Just their names, in order.
    std::vector<std::string> names() const;

private:
    SimRunLoop& loop_;
};

}  // namespace sim
