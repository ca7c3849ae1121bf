#include <gtest/gtest.h>

#include "CapturedLog.h"
#include "MediaController.h"
#include "platform/sim/SimDesktop.h"

namespace {

using platform::PlaybackStatus;

// A helper killed while music is silenced: the next run, handed the same journal, gives it back.
class MediaJournal : public testing::Test {
protected:
    void killAndRestart() {
        // The first controller is simply dropped, as SIGKILL drops a process: no undo runs, and
        // what its port remembered goes with it.
        desk.outputAudio.owed.clear();
        next = std::make_unique<MediaController>(desk.desktop);
    }

    CapturedLog out;
    // Shared by both controllers and declared before them, so it is built first and destroyed
    // last.
    sim::SimDesktop desk;
    std::unique_ptr<MediaController> first = std::make_unique<MediaController>(desk.desktop);
    std::unique_ptr<MediaController> next;
};

// The muted output is found by its name, even where the next run finds it no longer the default
// or, as on PipeWire while its session manager is away, finds no default at all.
TEST_F(MediaJournal, NextRunUnmutesWhatAKilledRunMutedWhereverTheDefaultIs) {
    for (const bool stillDefault : {true, false}) {
        sim::SimDesktop local;
        local.outputAudio.playing = {"pacat"};
        ASSERT_TRUE(MediaController(local.desktop).pauseIfPlaying());
        ASSERT_EQ(local.outputAudio.muted, true);
        ASSERT_TRUE(local.journal.record);
        local.outputAudio.owed.clear();  // gone with the killed process
        local.outputAudio.isDefault = stillDefault;
        MediaController restarted(local.desktop);
        EXPECT_EQ(local.outputAudio.muted, false) << stillDefault;
        EXPECT_FALSE(local.journal.record) << stillDefault;
    }
}

// Killed between the record and the mute, a run leaves the output unnamed: the default is meant.
TEST_F(MediaJournal, AnUnnamedOutputIsTheDefault) {
    desk.journal.record = R"({"mutedOutput":true})";
    desk.outputAudio.muted = true;
    killAndRestart();
    EXPECT_EQ(desk.outputAudio.muted, false);
    EXPECT_FALSE(desk.journal.record);
}

TEST_F(MediaJournal, AnUnmuteRefusedAtTheNextRunStaysJournaledForTheRunAfter) {
    desk.outputAudio.playing = {"pacat"};
    ASSERT_TRUE(first->pauseIfPlaying());
    desk.outputAudio.writable = false;  // the sound server is still coming up
    killAndRestart();
    EXPECT_EQ(desk.outputAudio.muted, true);
    EXPECT_TRUE(desk.journal.record) << "killed again now, the unmute would be forgotten";

    desk.outputAudio.writable = true;
    desk.outputAudio.isDefault = false;  // and the device is still owed by its name
    killAndRestart();
    EXPECT_EQ(desk.outputAudio.muted, false);
    EXPECT_FALSE(desk.journal.record);
}

TEST_F(MediaJournal, NextRunResumesThePlayerOnlyWhileStillPaused) {
    for (auto later : {PlaybackStatus::paused, PlaybackStatus::playing, PlaybackStatus::stopped}) {
        sim::SimDesktop local;
        local.musicPlayers.add(":1.9", "mpv", PlaybackStatus::playing);
        MediaController killed(local.desktop);
        ASSERT_TRUE(killed.pauseIfPlaying());
        // Set after the pause and before the restart, as if the user had acted while no helper was
        // running.
        local.musicPlayers.player(":1.9").status = later;
        MediaController restarted(local.desktop);
        EXPECT_EQ(local.musicPlayers.player(":1.9").plays, later == PlaybackStatus::paused ? 1 : 0);
        // The record goes in all three cases. A player that is no longer paused needs nothing, so
        // keeping the debt could only disturb it later.
        EXPECT_FALSE(local.journal.record);
    }
}

TEST_F(MediaJournal, RecordIsWrittenBeforeTheChangeAndClearedAfterTheUndo) {
    desk.outputAudio.playing = {"pacat"};
    desk.outputAudio.writable = false;  // the mute fails: nothing is left to undo
    EXPECT_FALSE(first->pauseIfPlaying());
    // A record left behind by a failed mute would make the next run unmute an output that this one
    // never silenced.
    EXPECT_FALSE(desk.journal.record);

    desk.outputAudio.writable = true;
    ASSERT_TRUE(first->pauseIfPlaying());
    EXPECT_TRUE(desk.journal.record);
    first->resumeIfPausedByUs();
    EXPECT_FALSE(desk.journal.record);
}

TEST_F(MediaJournal, AnUnreadableRecordIsDroppedWithoutTouchingAnything) {
    for (const char* junk :
         {"", "not json", "[1,2]", R"({"mutedOutput":"","pausedPlayer":7})", R"({"mutedOutput":1})"}) {
        sim::SimDesktop local;
        local.journal.record = junk;
        local.outputAudio.muted = true;  // the user's own mute
        MediaController restarted(local.desktop);
        EXPECT_TRUE(local.outputAudio.writes.empty()) << junk;
        EXPECT_FALSE(local.journal.record) << junk;
    }
}

}  // namespace

namespace {

TEST(MediaUnmute, AnUnmuteTheServerRefusesStaysOwedUntilItWorks) {
    CapturedLog out;
    sim::SimDesktop desk;
    MediaController media(desk.desktop);
    desk.outputAudio.playing = {"pacat"};
    ASSERT_TRUE(media.pauseIfPlaying());
    desk.outputAudio.writable = false;  // the sound server is restarting
    media.resumeIfPausedByUs();
    EXPECT_TRUE(desk.journal.record);
    // The output is still muted from the first call, so the answer is true although nothing new is
    // done. The debt from the refused unmute carries over and is settled by the next resume.
    EXPECT_TRUE(media.pauseIfPlaying());  // still silenced for the next dictation
    desk.outputAudio.writable = true;
    media.resumeIfPausedByUs();
    EXPECT_EQ(desk.outputAudio.muted, false);
    EXPECT_FALSE(desk.journal.record);
}

}  // namespace
