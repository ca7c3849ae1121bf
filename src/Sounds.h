#pragma once
// The three feedback sounds and the switch that silences them.

#include "platform/SoundPlayer.h"

class Sounds {
public:
    explicit Sounds(platform::SoundPlayer& player) : player_(player) {}

    bool enabled = true;

    // Never waits.
    void play(platform::Sound sound) {
        if (enabled) player_.play(sound);
    }

private:
    platform::SoundPlayer& player_;
};
