#pragma once
// Music players and the sound output of the simulated desktop.
#include <optional>
#include <string>
#include <vector>

#include "platform/MusicPlayers.h"
#include "platform/OutputAudio.h"

namespace sim {

class SimMusicPlayers final : public platform::MusicPlayers {
public:
    struct Player {
        platform::MusicPlayer identity;
        // Nothing: the player does not answer.
        std::optional<platform::PlaybackStatus> status = platform::PlaybackStatus::stopped;
        int pauses = 0;
        int plays = 0;
    };
    // In try order.
    std::vector<Player> list;

    Player& add(const std::string& id, const std::string& name, std::optional<platform::PlaybackStatus> status);
    Player& player(const std::string& id);
    void quit(const std::string& id);

    std::vector<platform::MusicPlayer> players() override;
    std::optional<platform::PlaybackStatus> status(const std::string& playerId) override;
    bool pause(const std::string& playerId) override;
    bool play(const std::string& playerId) override;

private:
    Player* find(const std::string& id);
    // A player that answers takes the request, counts it and ends in `result`.
    bool obey(const std::string& playerId, int Player::*counter, platform::PlaybackStatus result);
};

class SimOutputAudio final : public platform::OutputAudio {
public:
    // Executable names of the programs playing sound, as the port reports them.
    std::vector<std::string> playing;
    // Nothing: no default output device with a mute switch.
    std::optional<bool> muted = false;
    // False: writing the switch fails.
    bool writable = true;
    // The one output device, and whether the server names it the default now.
    std::string device = "speakers";
    bool isDefault = true;
    // What mutedOutput() reports; a process killed takes it along.
    std::string owed;
    std::vector<bool> writes;

    std::vector<std::string> playingProcesses() override { return playing; }
    std::optional<bool> defaultOutputMuted() override { return isDefault ? muted : std::nullopt; }
    bool setDefaultOutputMuted(bool mute) override;
    std::string mutedOutput() override { return owed; }
    void oweUnmuteTo(const std::string& name) override { owed = name; }
};

}  // namespace sim
