/*
 * Checks how MediaController silences music for a dictation and gives it back, on a simulated
 * desktop. pauseIfPlaying looks for a playing player first and turns to the output's mute switch
 * only when it finds none; resumeIfPausedByUs undoes whichever was done. The simulated players
 * count their pauses and plays and the simulated output lists its writes, so the tests compare
 * side effects along with return values and log lines. The first half covers the choice of
 * measure, the second half the undo.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include "CapturedLog.h"
#include "MediaController.h"
#include "platform/sim/SimDesktop.h"

namespace {

using platform::PlaybackStatus;

struct SimPlayer {
    std::string id;
    std::string name;
    // Nothing here means the player gives no status; such a player is passed over like a paused
    // one.
    std::optional<PlaybackStatus> status;
};

// The rows use designated initializers, which must follow the order of these fields. A field left
// out keeps its default, so a row that names no expectation demands that nothing happens.
struct PauseRow {
    std::string name;
    std::vector<SimPlayer> players{};
    std::vector<std::string> playing{};
    std::optional<bool> muted = false;  // the output's switch before; nothing: no switch
    // When false, the output refuses the write, and the controller must report failure.
    bool writable = true;
    // Expected:
    bool result = false;
    std::vector<std::string> paused{};  // ids of the players paused
    // The values written to the mute switch, in order. A refused write leaves no entry:
    // FailedMuteIsLogged expects this list to be empty.
    std::vector<bool> muteWrites{};
    std::vector<std::string> log{};
};

class MediaPause : public testing::TestWithParam<PauseRow> {
protected:
    // The fixture's members are already built when this runs, so the rows hold only if the
    // controller looks at players and output at the time of the call, not in its constructor.
    void SetUp() override {
        const auto& row = GetParam();
        for (const auto& p : row.players) desk.musicPlayers.add(p.id, p.name, p.status);
        desk.outputAudio.playing = row.playing;
        desk.outputAudio.muted = row.muted;
        desk.outputAudio.writable = row.writable;
    }
    // Ids come in the order the players were added. A player paused twice would still be listed
    // once, since only a count above zero is tested.
    std::vector<std::string> pausedIds() const {
        std::vector<std::string> ids;
        for (const auto& p : desk.musicPlayers.list) {
            if (p.pauses > 0) ids.push_back(p.identity.id);
        }
        return ids;
    }

    CapturedLog out;
    // Must stay above the controller: members are built in order of declaration, and the
    // controller is constructed from this desktop.
    sim::SimDesktop desk;
    MediaController media{desk.desktop};
};

TEST_P(MediaPause, TakesAtMostOneMeasureInOrder) {
    const auto& row = GetParam();
    // The call under test comes first, because the lines below read the traces it leaves. All
    // comparisons are exact, so an empty log in the row means that nothing may be logged.
    EXPECT_EQ(media.pauseIfPlaying(), row.result);
    EXPECT_EQ(pausedIds(), row.paused);
    EXPECT_EQ(desk.outputAudio.writes, row.muteWrites);
    EXPECT_EQ(out.logLines(), row.log);
}

const SimPlayer mpvPlaying{":1.7", "mpv", PlaybackStatus::playing};
const SimPlayer mpvPaused{":1.7", "mpv", PlaybackStatus::paused};
const SimPlayer spotifyPlaying{":1.9", "Spotify", PlaybackStatus::playing};
// The rows append the name of the program that caused the mute, as in mutedFor + "chromium".
const std::string mutedFor = "музыка: выход заглушен на время диктовки, источник: ";

// The player rows show that order decides: with mpv and Spotify both playing, only :1.7 is paused.
// The output rows have no playing player. With teams-for-linux and chromium sounding, the first is
// excluded by its name, so the output is muted once on account of chromium. An output that is
// already muted gives false with no write and no log line, which leaves nothing to undo later.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaPause,
    testing::Values(
        PauseRow{.name = "PlayerPlayingIsPausedOutputUntouched",
                 .players = {mpvPlaying},
                 .playing = {"firefox-esr"},
                 .result = true,
                 .paused = {":1.7"},
                 .log = {"музыка: пауза mpv (MPRIS)"}},
        PauseRow{.name = "BothPlayingOnlyTheFirstIsPaused",
                 .players = {mpvPlaying, spotifyPlaying},
                 .result = true,
                 .paused = {":1.7"},
                 .log = {"музыка: пауза mpv (MPRIS)"}},
        PauseRow{.name = "PausedPlayerIsPassedOver",
                 .players = {mpvPaused, spotifyPlaying},
                 .result = true,
                 .paused = {":1.9"},
                 .log = {"музыка: пауза Spotify (MPRIS)"}},
        PauseRow{.name = "SilentPlayerIsPassedOver",
                 .players = {{":1.7", "mpv", std::nullopt}, spotifyPlaying},
                 .result = true,
                 .paused = {":1.9"},
                 .log = {"музыка: пауза Spotify (MPRIS)"}},
        PauseRow{.name = "BrowserSoundMutesTheOutput",
                 .players = {mpvPaused},
                 .playing = {"firefox-esr"},
                 .result = true,
                 .muteWrites = {true},
                 .log = {mutedFor + "firefox-esr"}},
        PauseRow{.name = "CallProgramsNeverCauseAMute", .playing = {"zoom.us", "FaceTime", "Skype"}, .result = false},
        PauseRow{.name = "ExclusionIgnoresCase",
                 .playing = {"ZOOM.US", "facetime", "КОНТАКТ", "telegram-desktop"},
                 .result = false},
        PauseRow{.name = "FirstProgramThatIsNotExcluded",
                 .playing = {"teams-for-linux", "chromium"},
                 .result = true,
                 .muteWrites = {true},
                 .log = {mutedFor + "chromium"}},
        PauseRow{.name = "PlayersAreNeverMutedFor", .playing = {"Music", "Spotify"}, .result = false},
        PauseRow{.name = "FailedMuteIsLogged",
                 .playing = {"vlc"},
                 .writable = false,
                 .result = false,
                 .log = {"музыка: источник vlc, но заглушить выход не удалось"}},
        PauseRow{.name = "NoMuteSwitch",
                 .playing = {"vlc"},
                 .muted = std::nullopt,
                 .result = false,
                 .log = {"музыка: источник vlc, но заглушить выход не удалось"}},
        PauseRow{.name = "OutputMutedByTheUserStaysTheirs", .playing = {"vlc"}, .muted = true, .result = false},
        PauseRow{.name = "NothingPlays", .players = {mpvPaused}, .result = false}),
    RowName{});

// A fragment may stand anywhere in the name, as in msteams, and case is folded for Cyrillic as
// well as Latin. The second list holds near misses, such as zoo and Контак, each one letter short
// of a fragment, and bytes that are not UTF-8, which must simply fail to match.
TEST(MediaController, UntouchableMatchesFragmentsWithoutRegardToCase) {
    for (const char* name : {"zoom.us", "ZoomLauncher", "msteams", "TEAMS", "webexmta", "Telegram", "CPTHOST",
                             "sprechwerk-daemon", "Контакт", "контакт-звонки"}) {
        EXPECT_TRUE(MediaController::isUntouchable(name)) << name;
    }
    for (const char* name : {"firefox", "mpv", "zoo", "Контак", "\xff\xfe"}) {
        EXPECT_FALSE(MediaController::isUntouchable(name)) << name;
    }
}

class MediaUndo : public testing::Test {
protected:
    CapturedLog out;
    sim::SimDesktop desk;
    MediaController media{desk.desktop};
};

// The player's status is looked at when the undo runs, not remembered from the pause. The first
// resume settles the matter even where it leaves the player alone, so the second must not add a
// play.
TEST_F(MediaUndo, ResumesThePausedPlayerOnlyWhileItIsStillPaused) {
    struct Row {
        const char* name;
        // Changes the player between the pause and the undo, in the way a user or a hung player
        // might.
        std::function<void(sim::SimMusicPlayers&)> meanwhile;
        int plays;
    };
    const std::vector<Row> rows{
        {"still paused", [](auto&) {}, 1},
        {"user resumed it", [](auto& p) { p.player(":1.7").status = PlaybackStatus::playing; }, 0},
        {"user stopped it", [](auto& p) { p.player(":1.7").status = PlaybackStatus::stopped; }, 0},
        {"no longer answers", [](auto& p) { p.player(":1.7").status = std::nullopt; }, 0},
    };
    for (const auto& row : rows) {
        // Each row gets its own desktop and controller, so the count of plays starts from zero and
        // no debt carries over from the row before.
        sim::SimDesktop local;
        MediaController controller(local.desktop);
        local.musicPlayers.add(":1.7", "mpv", PlaybackStatus::playing);
        ASSERT_TRUE(controller.pauseIfPlaying());
        row.meanwhile(local.musicPlayers);
        controller.resumeIfPausedByUs();
        controller.resumeIfPausedByUs();  // nothing left to undo
        EXPECT_EQ(local.musicPlayers.player(":1.7").plays, row.plays) << row.name;
    }
}

TEST_F(MediaUndo, APlayerThatQuitAndCameBackIsAnotherPlayer) {
    desk.musicPlayers.add(":1.7", "mpv", PlaybackStatus::playing);
    ASSERT_TRUE(media.pauseIfPlaying());
    desk.musicPlayers.quit(":1.7");
    // Same name and also paused, but under a new id. The undo goes by the id it paused, :1.7, so
    // this player must be left alone.
    auto& again = desk.musicPlayers.add(":1.12", "mpv", PlaybackStatus::paused);
    media.resumeIfPausedByUs();
    EXPECT_EQ(again.plays, 0);
}

TEST_F(MediaUndo, UnmutesOnceAndLogsIt) {
    desk.outputAudio.playing = {"firefox-esr"};
    ASSERT_TRUE(media.pauseIfPlaying());
    // Reading the log also empties it. This discards the line about the mute, so that the last
    // check sees only what the undo logged.
    out.logLines();
    media.resumeIfPausedByUs();
    media.resumeIfPausedByUs();
    // One true from the mute and one false from the first resume; the second resume writes
    // nothing.
    EXPECT_EQ(desk.outputAudio.writes, (std::vector<bool>{true, false}));
    EXPECT_EQ(desk.outputAudio.muted, false);
    EXPECT_EQ(out.logLines(), std::vector<std::string>{"музыка: выход включён обратно"});
}

// A dictation abandoned mid-recording (the parent's error) never ran its undo; the next one must
// not forget it, or the user's player stays paused for good.
TEST_F(MediaUndo, ASecondPauseKeepsWhatTheFirstOwes) {
    desk.musicPlayers.add(":1.7", "mpv", PlaybackStatus::playing);
    desk.outputAudio.playing = {"firefox-esr"};
    ASSERT_TRUE(media.pauseIfPlaying());  // pauses mpv
    // By now mpv is paused while firefox-esr still counts as sounding. A controller that forgot
    // its first measure would mute the output here, and the check for empty writes below would
    // fail.
    ASSERT_TRUE(media.pauseIfPlaying());  // still quiet from the first: nothing more is done
    media.resumeIfPausedByUs();
    EXPECT_EQ(desk.musicPlayers.player(":1.7").plays, 1);
    EXPECT_TRUE(desk.outputAudio.writes.empty());
}

// The desktop looks just as it would after a pause and a mute, but this controller did neither.
// The undo must rest on what the controller did, not on the state it finds.
TEST_F(MediaUndo, NeverUndoesWhatItDidNotDo) {
    desk.musicPlayers.add(":1.7", "mpv", PlaybackStatus::paused);
    desk.outputAudio.muted = true;
    media.resumeIfPausedByUs();
    EXPECT_EQ(desk.musicPlayers.player(":1.7").plays, 0);
    EXPECT_TRUE(desk.outputAudio.writes.empty());
    EXPECT_TRUE(out.logLines().empty());
}

}  // namespace
