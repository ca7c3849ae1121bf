#pragma once
// Short feedback sounds, by name.
#include <string>

namespace platform {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the named sound once ("Tink", "Pop", "Basso") without waiting for it; an unknown
    // name plays nothing.
    virtual void play(const std::string& name) = 0;
};

}  // namespace platform
