#pragma once
// Silences music while the user dictates, and undoes exactly what it did.
#include <array>
#include <optional>
#include <string_view>

#include "platform/Desktop.h"
#include "platform/MusicPlayers.h"
#include "platform/OutputAudio.h"
#include "platform/StateJournal.h"

class MediaController {
public:
    // Fragments of process names that never count as the music source: calls and messengers.
    static constexpr std::array<std::string_view, 13> doNotTouch{
        "zoom.us",  "Zoom",     "MSTeams", "Teams",      "FaceTime",   "Webex",  "Skype",
        "telegram", "Telegram", "CptHost", "Sprechwerk", "coreaudiod", "Контакт"};

    // Undoes at once what an earlier run left muted or paused when it was killed.
    explicit MediaController(platform::Desktop& desktop);

    // Pauses the first playing player, else mutes the output when another program plays
    // sound. True when one of the two was done. Music still silenced by an earlier call that was
    // never undone stays silenced and stays to be undone, and counts as done.
    bool pauseIfPlaying();
    // Unmutes what this controller muted and resumes the player it paused while that player is
    // still paused. A second call finds nothing to undo.
    void resumeIfPausedByUs();

    // A foreign program playing sound that may be muted for, if any.
    std::optional<std::string> processPlayingAudio();
    // Whether `processName` contains an entry of `doNotTouch`, ignoring letter case.
    static bool isUntouchable(std::string_view processName);

private:
    // The journal holds what is to be undone from just before it is done until it is undone.
    void remember();
    void undoEarlierRun();

    platform::MusicPlayers& players_;
    platform::OutputAudio& output_;
    platform::StateJournal& journal_;
    std::optional<platform::MusicPlayer> paused_;
    bool mutedByUs_ = false;
};
