// The coordinator's rules between the steps: phases, settings, commands in the wrong phase, and
// events that overlap a running step.
#include <gtest/gtest.h>

#include <set>

#include "RowName.h"
#include "SessionFixture.h"

namespace {

using namespace sessiontest;

// toggle() is called directly because press() would run the loop in between and let the permission
// answer arrive. The second toggle comes while the phase is still `idle`, and must neither open a
// second stream nor count as a stop.
TEST_F(Session, TwoPressesBeforeThePermissionAnswerStartOneRecordingAndKeepIt) {
    coordinator.toggle();
    coordinator.toggle();
    settle();
    EXPECT_EQ(types(events()), Lines{"recording_started"});
    EXPECT_EQ(sim.microphone.streamsOpened, 1);
    EXPECT_EQ(coordinator.phase(), Phase::recording);
    EXPECT_EQ(phaseChanges, (Phases{Phase::recording}));
}

// 100 ms falls inside the 250 ms between pausing the music and opening the microphone. The phase
// is already `recording`, so the second press is a stop, with nothing captured and so nothing to
// report: no event, no sound, no indicator.
TEST_F(Session, AStopDuringTheMusicPauseWaitLeavesNothingRunning) {
    auto& player = sim.musicPlayers.add("mpv", "mpv", platform::PlaybackStatus::playing);
    press();
    advanceMs(100);
    press();
    EXPECT_EQ(coordinator.phase(), Phase::idle);
    EXPECT_EQ(player.plays, 1) << "the music comes back at once";
    advanceMs(5000);

    EXPECT_TRUE(events().empty()) << "neither recording_started nor audio_ready";
    EXPECT_FALSE(sim.microphone.streaming());
    EXPECT_EQ(sim.microphone.streamsOpened, 0);
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(phaseChanges, (Phases{Phase::recording, Phase::idle}));
    EXPECT_EQ(out.logLines(), Lines{"музыка: пауза mpv (MPRIS)"});
}

// Both timers are due at 3000 ms, since press() takes no virtual time. The toggle's timer is set
// before or after the one the recording starts, to cover both orders; whichever comes second finds
// the dictation in `processing` and must not stop it again.
TEST_F(Session, TheLengthLimitAndAPressAtTheSameMomentHandOverOnce) {
    for (bool pressFirst : {true, false}) {
        SessionFixture s;
        s.coordinator.apply(limitedTo(3));
        if (pressFirst) s.sim.loop.startTimer(std::chrono::seconds(3), [&] { s.coordinator.toggle(); });
        s.press();
        if (!pressFirst) s.sim.loop.startTimer(std::chrono::seconds(3), [&] { s.coordinator.toggle(); });
        s.speak(3);
        s.advanceMs(3000);
        EXPECT_EQ(types(s.events()), (Lines{"recording_started", "audio_ready"})) << pressFirst;
        EXPECT_EQ(s.coordinator.phase(), Phase::processing);
        EXPECT_EQ(s.sounds(), (Lines{"started", "stopped"}));
    }
}

TEST_F(Session, WithoutALimitTheRecordingGoesOnUntilTheUserStops) {
    // No limit, and limits longer than any timer can count, which are no limit in practice.
    for (double limit : {0.0, -5.0, 1e10, 1e300}) {
        SessionFixture s;
        s.coordinator.apply(limitedTo(limit));
        s.press();
        // One hour. A 64-bit count of nanoseconds ends near 9.2e9 seconds, so 1e10 is just past it
        // and 1e300 is far beyond; converting a floating-point value to an integer type that
        // cannot hold it is undefined in C++.
        s.advanceMs(3'600'000);
        EXPECT_EQ(s.coordinator.phase(), Phase::recording) << limit;
        // The stop needs speech to end in `audio_ready`: silence would be cancelled.
        s.speak(1);
        s.press();
        EXPECT_EQ(types(s.events()), (Lines{"recording_started", "audio_ready"})) << limit;
    }
}

// An `error` while the microphone is open ends everything the recording started: the capture,
// its file, the length limit and the music pause. The next dictation starts afresh.
struct ErrorWhileRecordingRow {
    std::string name;
    long long errorAtMs;  // after the press; the recorder starts 250 ms after it, once the music is paused
    Lines events;
};
void PrintTo(const ErrorWhileRecordingRow& row, std::ostream* os) { *os << row.name; }

class ErrorWhileRecording : public SessionTable<ErrorWhileRecordingRow> {};

// 100 ms is before the recorder starts and 1250 ms is one second after, so the same error meets a
// pending start in one row and an open microphone in the other.
TEST_P(ErrorWhileRecording, EndsTheCaptureTheLimitAndTheMusicPause) {
    const ErrorWhileRecordingRow& row = GetParam();
    auto& player = sim.musicPlayers.add("mpv", "mpv", platform::PlaybackStatus::playing);
    coordinator.apply(limitedTo(3));
    press();
    advanceMs(row.errorAtMs);
    ASSERT_EQ(sim.microphone.streaming(), row.errorAtMs > 250);
    coordinator.handleError("сервис недоступен");
    EXPECT_EQ(coordinator.phase(), Phase::idle);
    EXPECT_FALSE(sim.microphone.streaming()) << "the microphone is closed";
    EXPECT_TRUE(audioFiles().empty());
    EXPECT_EQ(player.plays, 1) << "the music is back";
    // Longer than the 3 s limit and the 6 s an error stays up, so an old timer would have fired by
    // now.
    advanceMs(7000);
    EXPECT_EQ(types(events()), row.events) << "the old limit finds nothing to stop";
    EXPECT_EQ(shownStates().back(), "hidden");
    EXPECT_EQ(sounds().back(), "failed");
    EXPECT_TRUE(audioFiles().empty());

    press();
    // The player is playing again, so this start waits the 250 ms too; speech fed earlier would
    // find no open microphone.
    advanceMs(250);
    speak(1);
    press();
    const auto next = events();
    ASSERT_EQ(types(next), (Lines{"recording_started", "audio_ready"}));
    // Just the second spoken now: nothing of the abandoned capture is carried over.
    EXPECT_EQ(next[1]["duration"], 1.0);
    EXPECT_EQ(player.plays, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorWhileRecording,
                         testing::Values(ErrorWhileRecordingRow{"WhileTheMusicFades", 100, {}},
                                         ErrorWhileRecordingRow{
                                             "WhileTheMicrophoneRecords", 1250, {"recording_started"}}),
                         RowName{});

TEST_F(Session, AnErrorWhileIdleIsShownOnTheMainScreen) {
    coordinator.handleError("сервис недоступен");
    EXPECT_EQ(shown, (Shows{{0, "error: сервис недоступен"}}));
    ASSERT_TRUE(sim.indicatorPanel.frame);
    EXPECT_TRUE(sim.workspace.screenList[0].visibleFrame.contains(sim.indicatorPanel.frame->center()));
    // An error leaves the indicator after 6000 ms, and advancing by exactly that is enough.
    advanceMs(6000);
    EXPECT_EQ(shownStates().back(), "hidden");
    EXPECT_EQ(sounds(), Lines{"failed"});
    EXPECT_TRUE(phaseChanges.empty());
}

// The capture an abandoned dictation left running is not the audio of the next one, which is
// stopped before its own recorder started.
TEST_F(Session, AStopBeforeTheNextRecorderStartsDoesNotHandOverAnAbandonedCapture) {
    press();
    speak(2);
    coordinator.handleError("сервис недоступен");
    // Added after the first dictation, which therefore opened the microphone at once; the second
    // one has to wait 250 ms for the pause.
    sim.musicPlayers.add("mpv", "mpv", platform::PlaybackStatus::playing);
    events();
    press();
    advanceMs(100);
    press();
    advanceMs(1000);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(coordinator.phase(), Phase::idle);
    // Both sounds belong to the first dictation; the second is stopped at 100 ms, before its
    // recorder and its start sound.
    EXPECT_EQ(sounds(), (Lines{"started", "failed"}));
}

// The limit of an abandoned dictation fires while the next one waits for the music to fade.
TEST_F(Session, AnAbandonedDictationsLimitDoesNotEndTheNextOne) {
    coordinator.apply(limitedTo(3));
    press();
    speak(1);
    advanceMs(2900);
    coordinator.handleError("сервис недоступен");
    sim.musicPlayers.add("mpv", "mpv", platform::PlaybackStatus::playing);
    out.logLines();
    events();
    press();
    // The clock goes from 2900 to 3500 ms. The old limit was due at 3000, 100 ms into the new
    // wait, and the new recorder starts at 3150.
    advanceMs(600);
    EXPECT_EQ(coordinator.phase(), Phase::recording);
    EXPECT_EQ(types(events()), Lines{"recording_started"});
    EXPECT_EQ(out.logLines(), (Lines{"музыка: пауза mpv (MPRIS)", "запись начата, приложение: org.example.Editor"}));
}

// The capture an abandoned dictation left running fails while the next one waits for the music
// to fade: that failure is not the next dictation's.
TEST_F(Session, AnAbandonedCapturesFailureDoesNotEndTheNextOne) {
    press();
    speak(1);
    coordinator.handleError("сервис недоступен");
    sim.musicPlayers.add("mpv", "mpv", platform::PlaybackStatus::playing);
    events();
    out.logLines();
    press();
    advanceMs(100);
    // While this is set, reopening the device fails, so a capture still attached would report a
    // failure on the route change.
    sim.microphone.startFailure =
        platform::CaptureRefusal{platform::CaptureRefusal::Kind::busy, "Device or resource busy"};
    sim.microphone.changeRoute(platform::RouteChange::moved);
    settle();
    // Cleared at 100 ms, before the new recorder starts at 250, so that its own start can succeed;
    // the 200 ms below reach 300.
    sim.microphone.startFailure.reset();
    advanceMs(200);
    EXPECT_EQ(coordinator.phase(), Phase::recording);
    EXPECT_EQ(types(events()), Lines{"recording_started"});
    EXPECT_EQ(out.logLines(), (Lines{"музыка: пауза mpv (MPRIS)", "запись начата, приложение: org.example.Editor"}));
}

// Switched off, nothing new starts; a recording already running can still be stopped.
TEST_F(Session, SwitchedOffStartsNothingButStillStops) {
    Config off;
    off.enabled = false;

    coordinator.apply(off);
    press();
    EXPECT_EQ(coordinator.phase(), Phase::idle);

    coordinator.apply({});
    press();
    coordinator.apply(off);
    speak(1);
    press();
    EXPECT_EQ(coordinator.phase(), Phase::processing) << "the running recording stops";

    // Now the phase is `processing`; a press neither starts nor stops anything, and the event list
    // below shows one recording for the whole test.
    press();
    EXPECT_EQ(coordinator.phase(), Phase::processing);
    EXPECT_EQ(types(events()), (Lines{"recording_started", "audio_ready"}));
}

// A status is dropped in `idle` and in `recording`. During `processing` an unknown stage leaves
// the indicator as it was, and `transcribing` may still follow `postprocessing`.
TEST_F(Session, StatusCountsOnlyWhileProcessing) {
    coordinator.handleStatus("postprocessing");
    press();
    coordinator.handleStatus("postprocessing");
    EXPECT_EQ(coordinator.indicatorModel().state(), IndicatorState::listening());
    speak(1);
    press();
    coordinator.handleStatus("postprocessing");
    coordinator.handleStatus("что-то другое");
    EXPECT_EQ(coordinator.indicatorModel().state(), IndicatorState::postprocessing());
    coordinator.handleStatus("transcribing");
    EXPECT_EQ(coordinator.indicatorModel().state(), IndicatorState::transcribing());
}

TEST_F(Session, AnErrorInIdleIsShownAndHeardButChangesNoPhase) {
    coordinator.handleError("Не удалось распознать речь");
    EXPECT_EQ(coordinator.indicatorModel().state(), IndicatorState::error("Не удалось распознать речь"));
    EXPECT_EQ(sounds(), Lines{"failed"});
    EXPECT_EQ(out.logLines(), Lines{"ошибка обработки: Не удалось распознать речь"});
    EXPECT_TRUE(phaseChanges.empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(Session, SettingsDuringARecordingSwitchTheSoundsButNotTheRecording) {
    press();
    Config changed;
    changed.sounds = false;
    changed.format = AudioFormatChoice::m4a;
    changed.maxSeconds = 1;
    coordinator.apply(changed);
    speak(2);
    // Past the new limit of 1 s, which would have stopped the recording had it been taken over.
    advanceMs(2000);
    EXPECT_EQ(coordinator.phase(), Phase::recording) << "the running limit keeps its length";
    press();
    EXPECT_EQ(sounds(), Lines{"started"}) << "no stop sound once sounds are off";
    // events() in the fixture demands a path ending in `.wav`, so a switch to m4a would fail
    // inside that call.
    EXPECT_EQ(types(events()), (Lines{"recording_started", "audio_ready"})) << "the file is still the WAVE one";
}

TEST_F(Session, TheFileIsNamedAfterTheDictationAndItsFormat) {
    for (auto format : {AudioFormatChoice::wav16, AudioFormatChoice::m4a}) {
        SessionFixture s;
        Config c;
        c.format = format;
        s.coordinator.apply(c);
        s.press();
        // The file exists as soon as the recording starts, so no speech or stop is needed.
        const auto files = s.audioFiles();
        ASSERT_EQ(files.size(), 1u);
        const std::string& name = files[0];
        const std::string extension = format == AudioFormatChoice::m4a ? ".m4a" : ".wav";
        // 13 characters of prefix, 36 of id and 4 of extension make 53.
        EXPECT_EQ(name.size(), std::string("ov-dictation-").size() + 36 + extension.size()) << name;
        EXPECT_TRUE(name.ends_with(extension)) << name;
    }
}

TEST_F(Session, EveryDictationHasAnIdOfItsOwn) {
    std::set<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const Json ready = [&] {
            press();
            speak(1);
            press();
            // Read from the parent directly, because the fixture's events() removes the id.
            return parent.events().back();
        }();
        ids.insert(ready.value("id", ""));
        // Brings the phase from `processing` back to `idle`; without it the next press would start
        // nothing.
        coordinator.handleError("дальше");
    }
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(Session, TheIndicatorFollowsTheFocusToItsScreenButARefusalUsesTheMainScreen) {
    const platform::Screen second{"sim-2", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}};
    sim.workspace.screenList.push_back(second);
    field->frame = platform::Rect{1600, 400, 400, 30};  // its centre, 1800, 415, on the second screen

    press();
    ASSERT_TRUE(sim.indicatorPanel.frame);
    EXPECT_TRUE(second.visibleFrame.contains(sim.indicatorPanel.frame->center()));

    // Ends the recording, so the next press is a start and not a stop; the focused field stays on
    // the second screen.
    coordinator.handleError("дальше");
    sim.microphone.allowed = false;
    press();
    const platform::Screen& main = sim.workspace.screenList[0];
    EXPECT_TRUE(main.visibleFrame.contains(sim.indicatorPanel.frame->center()));
}

// Nothing has been captured at 100 ms, so shutdown ends in `idle`, unlike a shutdown with speech
// recorded, which hands over.
TEST_F(Session, ShutdownGivesTheMusicBackBeforeTheRecorderStarts) {
    auto& player = sim.musicPlayers.add("mpv", "mpv", platform::PlaybackStatus::playing);
    press();
    advanceMs(100);
    coordinator.shutdown();
    EXPECT_EQ(player.plays, 1);
    EXPECT_EQ(coordinator.phase(), Phase::idle);
}

TEST_F(Session, AProgramNameThatIsNotUtf8StillReachesTheParent) {
    // Window classes are arbitrary bytes: a Latin-1 name must not cost the parent the audio and
    // leave the session waiting for a result that can never come.
    sim.workspace.bringToFront(sim.workspace.launch("Caf\xe9", "caf\xe9", 5151));
    press();
    speak(2);
    press();
    const auto sent = parent.events();
    ASSERT_EQ(types(sent), (Lines{"recording_started", "audio_ready"}));
    // The lone byte E9 is not valid UTF-8 and arrives as the replacement character U+FFFD, whose
    // three bytes are EF BF BD; the letters before it survive.
    EXPECT_EQ(sent[0].value("app", ""), "Caf\xef\xbf\xbd");
    EXPECT_EQ(sent[1].value("bundleId", ""), "caf\xef\xbf\xbd");
}

}  // namespace
