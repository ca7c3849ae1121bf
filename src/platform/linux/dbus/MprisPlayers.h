#pragma once
#include <set>

#include <sys/types.h>

#include "platform/MusicPlayers.h"

namespace linuxlayer {

// Music players are the MPRIS services on the session bus. A player is addressed by its unique
// bus name, so a player that quit and came back is a different one.
class MprisPlayers final : public platform::MusicPlayers {
public:
    std::vector<platform::MusicPlayer> players() override;
    std::optional<platform::PlaybackStatus> status(const std::string& playerId) override;
    bool pause(const std::string& playerId) override;
    bool play(const std::string& playerId) override;

    // The processes that own a player: muting the output for them would silence music that is
    // paused and resumed by its own means.
    std::set<pid_t> ownerPids();
};

}  // namespace linuxlayer
