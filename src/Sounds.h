#pragma once
// The three feedback sounds and the switch that silences them.
#include <string>

#include "platform/SoundPlayer.h"

class Sounds {
public:
    explicit Sounds(platform::SoundPlayer& player) : player_(player) {}

    bool enabled = true;

    // "Tink" (recording started), "Pop" (stopped), "Basso" (an error); never waits.
    void play(const std::string& name) {
        if (enabled) player_.play(name);
    }

private:
    platform::SoundPlayer& player_;
};
