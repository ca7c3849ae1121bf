// How a recording starts and how it ends, row by row.
#include <gtest/gtest.h>

#include "RowName.h"
#include "SessionFixture.h"

namespace {

using namespace sessiontest;

const std::string startLine = "запись начата, приложение: org.example.Editor";
const std::string musicPaused = "музыка: пауза mpv (MPRIS)";
// Compared as a whole object, so a field added to the event, or one dropped from it, fails the
// rows that expect it.
const Json started{{"type", "recording_started"}, {"app", "Текстовый редактор"}};

Config withMuteAudio(bool mute) {
    Config c;
    c.muteAudio = mute;
    return c;
}

// Call it before the press. The player joins the list already playing, as entry 0, which is where
// StartFlow reads the counters, and its `plays` then counts resumes alone.
void musicPlays(SessionFixture& s) { s.sim.musicPlayers.add("mpv", "mpv", platform::PlaybackStatus::playing); }

// The rows fill these fields by position, so a field inserted in the middle shifts the values
// after it; swapping the two counts at the end would still compile.
struct StartRow {
    std::string name;
    Setup desktop;
    Events events;
    Shows shown;  // within 7 s of the press
    Lines sounds;
    Lines log;
    Phases phases;
    bool capturing;
    int musicPauses;
    int musicResumes;
};

void PrintTo(const StartRow& row, std::ostream* os) { *os << row.name; }
class StartFlow : public SessionTable<StartRow> {};

// Seven virtual seconds outlast the longest sequence in the table: 250 ms for the music pause plus
// 6000 ms of an error on the indicator, which ends at 6250.
TEST_P(StartFlow, AnswersTheHotkeyInIdle) {
    const StartRow& row = GetParam();
    row.desktop(*this);
    press();
    advanceMs(7000);

    EXPECT_EQ(events(), row.events);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(sounds(), row.sounds);
    EXPECT_EQ(out.logLines(), row.log);
    EXPECT_EQ(phaseChanges, row.phases);
    EXPECT_EQ(sim.microphone.streaming(), row.capturing);
    // Rows without a player leave the list empty, and the guard turns that into zero instead of
    // reading past its end.
    const int pauses = sim.musicPlayers.list.empty() ? 0 : sim.musicPlayers.list[0].pauses;
    const int resumes = sim.musicPlayers.list.empty() ? 0 : sim.musicPlayers.list[0].plays;
    EXPECT_EQ(pauses, row.musicPauses);
    EXPECT_EQ(resumes, row.musicResumes);
}

const std::string refused = "error: Нет доступа к микрофону — открыли окно Орванта, там что делать.";
const std::string recorderFailed = "error: Сбой записи: Запись не удалась: микрофон занят другой программой";
const Lines recorderFailedLog = {"запись не началась: микрофон занят другой программой — Device or resource busy",
                                 "старт записи не удался: Запись не удалась: микрофон занят другой программой"};
// Calling an empty std::function throws, so a row that needs no preparation still gets something
// to call.
const Setup nothing = [](SessionFixture&) {};
// The refusal stays set until it is reset. Permission is left granted, so the start gets past that
// check and fails at opening the device.
const Setup microphoneBusy = [](SessionFixture& s) {
    s.sim.microphone.startFailure =
        platform::CaptureRefusal{platform::CaptureRefusal::Kind::busy, "Device or resource busy"};
};

// The permission check comes before the phase change, and the phase change before the recorder
// opens the microphone. A missing permission therefore leaves the phase alone, while a recorder
// that fails passes through `recording` and back to `idle`, with no event for the parent. Music
// moves the times by the 250 ms pause: `listening` appears at 250 instead of 0, and an error shown
// at 250 is gone at 250 + 6000 = 6250.
INSTANTIATE_TEST_SUITE_P(Table, StartFlow,
                         testing::Values(StartRow{"Granted",
                                                  nothing,
                                                  {started},
                                                  {{0, "listening"}},
                                                  {"started"},
                                                  {startLine},
                                                  {Phase::recording},
                                                  true,
                                                  0,
                                                  0},
                                         StartRow{"MicrophoneRefused",
                                                  [](SessionFixture& s) { s.sim.microphone.allowed = false; },
                                                  {{{"type", "permission_needed"}, {"what", "microphone"}}},
                                                  {{0, refused}, {6000, "hidden"}},
                                                  {"failed"},
                                                  {},
                                                  {},
                                                  false,
                                                  0,
                                                  0},
                                         StartRow{"RecorderFails",
                                                  microphoneBusy,
                                                  {},
                                                  {{0, recorderFailed}, {6000, "hidden"}},
                                                  {"failed"},
                                                  recorderFailedLog,
                                                  {Phase::recording, Phase::idle},
                                                  false,
                                                  0,
                                                  0},
                                         StartRow{"MusicIsPausedAQuarterSecondBeforeTheMicrophoneOpens",
                                                  musicPlays,
                                                  {started},
                                                  {{250, "listening"}},
                                                  {"started"},
                                                  {musicPaused, startLine},
                                                  {Phase::recording},
                                                  true,
                                                  1,
                                                  0},
                                         StartRow{"MusicStaysOnWithoutMuteAudio",
                                                  [](SessionFixture& s) {
                                                      musicPlays(s);
                                                      s.coordinator.apply(withMuteAudio(false));
                                                  },
                                                  {started},
                                                  {{0, "listening"}},
                                                  {"started"},
                                                  {startLine},
                                                  {Phase::recording},
                                                  true,
                                                  0,
                                                  0},
                                         StartRow{"MusicComesBackWhenTheRecorderFails",
                                                  [](SessionFixture& s) {
                                                      // Both are in place before the press: the music is
                                                      // paused first, the microphone refuses 250 ms later,
                                                      // and the failure resumes the player, which gives
                                                      // one pause and one resume.
                                                      musicPlays(s);
                                                      microphoneBusy(s);
                                                  },
                                                  {},
                                                  {{250, recorderFailed}, {6250, "hidden"}},
                                                  {"failed"},
                                                  {musicPaused, recorderFailedLog[0], recorderFailedLog[1]},
                                                  {Phase::recording, Phase::idle},
                                                  false,
                                                  1,
                                                  1}),
                         RowName{});

// `fileLeft` decides two checks: a dictation handed over leaves its file and stays in
// `processing`, a cancelled one leaves no file and is back in `idle`.
struct StopRow {
    std::string name;
    Config config;
    Setup recording;  // what happens after the start, up to and including the stop
    Events events;    // after recording_started
    Shows shown;      // after listening, within 10 s
    Lines log;        // after the start line
    bool fileLeft;
};

void PrintTo(const StopRow& row, std::ostream* os) { *os << row.name; }
class StopFlow : public SessionTable<StopRow> {};

// The first two assertions also clear the start's event and log line, so that what the row lists
// is the outcome of the stop alone. They are fatal because a recording that never started would
// make the rest meaningless.
TEST_P(StopFlow, JudgesTheAudio) {
    const StopRow& row = GetParam();
    // Before the press, because a running recording keeps the length limit it started with.
    coordinator.apply(row.config);
    press();
    ASSERT_EQ(events(), Events{started});
    ASSERT_EQ(out.logLines(), Lines{startLine});
    row.recording(*this);
    advanceMs(10000);

    EXPECT_EQ(events(), row.events);
    // Unlike events(), `shown` is not emptied by reading, so the start's `listening` is still its
    // first entry and goes in front of the row's states.
    Shows expected{{0, "listening"}};
    expected.insert(expected.end(), row.shown.begin(), row.shown.end());
    EXPECT_EQ(shown, expected);
    // A cancelled recording gets the ordinary stop sound too, not `failed`.
    EXPECT_EQ(sounds(), (Lines{"started", "stopped"}));
    EXPECT_EQ(out.logLines(), row.log);
    EXPECT_EQ(audioFiles().size(), row.fileLeft ? 1u : 0u);
    EXPECT_EQ(coordinator.phase(), row.fileLeft ? Phase::processing : Phase::idle);
    EXPECT_FALSE(sim.microphone.streaming());
}

Json cancelled(const std::string& reason) { return {{"type", "cancelled"}, {"reason", reason}}; }
// No id or path: the fixture's events() has already checked and removed them, and has rounded the
// duration to hundredths.
Json ready(double duration) {
    return {{"type", "audio_ready"},
            {"duration", duration},
            {"app", "Текстовый редактор"},
            {"bundleId", "org.example.Editor"}};
}
// The length is passed as text because the log writes one decimal: 3 seconds read `3.0`.
std::string handedOver(const std::string& seconds) {
    return "запись завершена: " + seconds + " с, отправлена на распознавание";
}
// The returned function runs after this one has ended, so it holds `seconds` by value. Feeding
// speech does not move the virtual clock, which is why the states that follow the stop appear at 0
// ms whatever the length.
Setup speakThenPress(double seconds) {
    return [seconds](SessionFixture& s) {
        s.speak(seconds);
        s.press();
    };
}
// The only microphone is unplugged: the recorder reports the failure.
Setup speakThenLoseTheMicrophone(double seconds) {
    // The closing settle() lets the loop deliver the loss at the same virtual moment, so its
    // outcome is still expected at 0 ms.
    return [seconds](SessionFixture& s) {
        s.speak(seconds);
        s.sim.microphone.unplug("vmic");
        s.settle();
    };
}
const std::string micGone = "микрофон пропал — запись завершена";

// The shortest recording accepted lies above 0.3 s and not above 0.4 s. A lost microphone goes
// through the same judgement: after 3 s of speech the audio is handed over, after 0.2 s the
// cancellation names the microphone instead of the shortness, and after 3 s of silence the missing
// speech is the reason.
INSTANTIATE_TEST_SUITE_P(
    Table, StopFlow,
    testing::Values(
        StopRow{"TooShort",
                {},
                speakThenPress(0.3),
                {cancelled("Запись слишком короткая")},
                {{0, "notice: Запись слишком короткая"}, {2000, "hidden"}},
                {"отмена: Запись слишком короткая"},
                false},
        StopRow{
            "JustLongEnough", {}, speakThenPress(0.4), {ready(0.4)}, {{0, "transcribing"}}, {handedOver("0.4")}, true},
        StopRow{"Silent",
                {},
                [](SessionFixture& s) {
                    // Five seconds are well past the minimum length, so silence is the reason left
                    // for cancelling.
                    s.keepSilent(5);
                    s.press();
                },
                {cancelled("Речи не обнаружено")},
                {{0, "notice: Речи не обнаружено"}, {2000, "hidden"}},
                {"отмена: Речи не обнаружено"},
                false},
        StopRow{"RecorderFailsAfterSpeech",
                {},
                speakThenLoseTheMicrophone(3),
                {ready(3)},
                {{0, "transcribing"}},
                {"запись прервана: " + micGone, handedOver("3.0")},
                true},
        StopRow{"RecorderFailsEarly",
                {},
                speakThenLoseTheMicrophone(0.2),
                {cancelled(micGone)},
                {{0, "notice: " + micGone}, {2000, "hidden"}},
                {"запись прервана: " + micGone, "отмена: " + micGone},
                false},
        StopRow{"RecorderFailsInSilence",
                {},
                [](SessionFixture& s) {
                    s.keepSilent(3);
                    s.sim.microphone.unplug("vmic");
                    s.settle();
                },
                {cancelled("Речи не обнаружено")},
                {{0, "notice: Речи не обнаружено"}, {2000, "hidden"}},
                {"запись прервана: " + micGone, "отмена: Речи не обнаружено"},
                false},
        StopRow{"LengthLimit",
                limitedTo(3),
                [](SessionFixture& s) {
                    // The limit runs on the loop's clock, not on the amount of audio: speech alone
                    // leaves the time at 0, and the three seconds that follow fire the limit
                    // without a press.
                    s.speak(3);
                    s.advanceMs(3000);
                },
                {ready(3)},
                {{3000, "transcribing"}},
                {"достигнут потолок длительности — останавливаем запись", handedOver("3.0")},
                true},
        StopRow{"SystemSleep",
                {},
                [](SessionFixture& s) {
                    s.speak(2);
                    // Shutting down stops the recording as a press would, and the audio is still
                    // handed over.
                    s.coordinator.shutdown();
                },
                {ready(2)},
                {{0, "transcribing"}},
                {handedOver("2.0")},
                true}),
    RowName{});

}  // namespace
