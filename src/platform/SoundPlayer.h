#pragma once
// Short feedback sounds.
#include <array>
#include <string_view>

namespace platform {

enum class Sound {
    recordingStarted,  // a short bright tick
    recordingStopped,  // a soft falling pop
    failed,            // a low buzz
};

constexpr std::array<Sound, 3> allSounds{Sound::recordingStarted, Sound::recordingStopped, Sound::failed};

// A short name for logs, test drivers and their expectations.
constexpr std::string_view name(Sound sound) {
    switch (sound) {
        case Sound::recordingStarted: return "started";
        case Sound::recordingStopped: return "stopped";
        case Sound::failed: return "failed";
    }
    return "";
}

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the sound once without waiting for it.
    virtual void play(Sound sound) = 0;
};

}  // namespace platform
