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
        std::string name;
        platform::TimePoint at;
    };
    std::vector<Played> played;

    void play(const std::string& name) override { played.push_back({name, loop_.now()}); }
    // Just the names, in order.
    std::vector<std::string> names() const;

private:
    SimRunLoop& loop_;
};

}  // namespace sim
