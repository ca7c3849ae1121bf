/*
 * Simulates music players as list entries whose status and counters change on request, and one
 * output device with a mute switch. Pause and play share obey(); a mute is remembered in `owed`
 * until the matching unmute.
 */
#include "platform/sim/SimMedia.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

SimMusicPlayers::Player& SimMusicPlayers::add(const std::string& id, const std::string& name,
                                              std::optional<platform::PlaybackStatus> status) {
    list.push_back({{id, name}, status});
    // The reference points into the vector, so a later add() or quit() can invalidate it.
    return list.back();
}

SimMusicPlayers::Player* SimMusicPlayers::find(const std::string& id) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const Player& p) { return p.identity.id == id; });
    return it == list.end() ? nullptr : &*it;
}

SimMusicPlayers::Player& SimMusicPlayers::player(const std::string& id) {
    if (Player* p = find(id)) return *p;
    throw std::out_of_range("no sim player " + id);
}

void SimMusicPlayers::quit(const std::string& id) {
    std::erase_if(list, [&](const Player& p) { return p.identity.id == id; });
}

std::vector<platform::MusicPlayer> SimMusicPlayers::players() {
    std::vector<platform::MusicPlayer> out;
    for (const auto& p : list) out.push_back(p.identity);
    return out;
}

std::optional<platform::PlaybackStatus> SimMusicPlayers::status(const std::string& playerId) {
    const Player* p = find(playerId);
    // An unknown player and one that does not answer look the same here.
    return p ? p->status : std::nullopt;
}

bool SimMusicPlayers::pause(const std::string& playerId) {
    return obey(playerId, &Player::pauses, platform::PlaybackStatus::paused);
}

bool SimMusicPlayers::play(const std::string& playerId) {
    return obey(playerId, &Player::plays, platform::PlaybackStatus::playing);
}

bool SimMusicPlayers::obey(const std::string& playerId, int Player::*counter, platform::PlaybackStatus result) {
    Player* p = find(playerId);
    // A player without a status refuses, and its counter stays unchanged.
    if (!p || !p->status) return false;
    ++(p->*counter);
    p->status = result;
    return true;
}

bool SimOutputAudio::setDefaultOutputMuted(bool mute) {
    // An unmute goes to the device still owed one, even if it is no longer the default. After
    // muting "speakers", owed is "speakers"; with isDefault then false, unmuting still succeeds,
    // while a new mute has target "" and fails.
    const std::string target = mute || owed.empty() ? (isDefault ? device : "") : owed;
    if (!muted || !writable || target != device) return false;
    writes.push_back(mute);
    muted = mute;
    owed = mute ? device : "";
    return true;
}

}  // namespace sim
