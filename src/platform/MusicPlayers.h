#pragma once
// Music players that can be asked whether they play, paused and resumed (MPRIS on Linux).
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MusicPlayer {
    // Unique for the player's lifetime (the unique bus name): a player that quit and started
    // again is another player.
    std::string id;
    // What the log calls it, e.g. "Spotify" or "mpv".
    std::string name;
    bool operator==(const MusicPlayer&) const = default;
};

enum class PlaybackStatus { playing, paused, stopped };

class MusicPlayers {
public:
    virtual ~MusicPlayers() = default;
    // The running players in the order to try them: every other player first, Spotify last.
    virtual std::vector<MusicPlayer> players() = 0;
    // Nothing when the player is gone or does not answer.
    virtual std::optional<PlaybackStatus> status(const std::string& playerId) = 0;
    // Both answer whether the player took the request.
    virtual bool pause(const std::string& playerId) = 0;
    virtual bool play(const std::string& playerId) = 0;
};

}  // namespace platform
