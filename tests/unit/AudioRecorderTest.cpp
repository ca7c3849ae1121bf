/*
 * Checks the recorder from start to stop against a simulated desktop: the file it writes, the
 * device it picks, the levels and failures it reports, and the state it is left in when something
 * goes wrong. Tests feed sound through the simulated microphone, which reaches the file at once,
 * while levels and failures are queued for the main thread. settle() therefore has to run before
 * those lists are read. start() returns an error or nothing, so a false result means success, and
 * stop() returns a result only when there was a recording to finish. Tables of rows cover input
 * formats, causes of a failed start and signal thresholds.
 */
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

#include "AudioRecorderTestSupport.h"
#include "RowName.h"

using namespace std::chrono_literals;

namespace {

using Recorder = RecorderFixture;

TEST_F(Recorder, StopWithoutStartAndSecondStopGiveNothing) {
    EXPECT_FALSE(recorder.stop());
    startOrFail();
    sim.microphone.speech(0.3f, 0.5);
    EXPECT_TRUE(recorder.stop());
    EXPECT_FALSE(recorder.stop());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(sim.microphone.streaming());
}

// One kind of input and the rate the file must have for the chosen format, whatever rate the input
// runs at.
struct FormatRow {
    std::string name;
    double inputRate;
    int inputChannels;
    AudioFormatChoice format;
    std::uint32_t fileRate;
};

class RecorderFormats : public RecorderFixture, public testing::WithParamInterface<FormatRow> {};

TEST_P(RecorderFormats, FileIsMonoAtItsRateWhateverTheInputAndDurationCountsTheDrain) {
    const auto& row = GetParam();
    // The list holds this one device, so a start that names no device has to use it.
    sim.audioDevices.list = {{"usb", "USB", row.inputChannels}};
    sim.microphone.sampleRates["usb"] = row.inputRate;
    startOrFail(row.format);
    EXPECT_EQ(sim.microphone.streamFormat(), (platform::AudioFormat{row.inputRate, row.inputChannels}));
    EXPECT_EQ(sim.microphone.lastFragmentFrames, 4096u);
    // Buffers of 1000 frames do not divide every input evenly: two seconds at 44100 Hz are 88200
    // frames, which leaves a last buffer of 200.
    sim.microphone.tone(440, 0.5f, 2.0, 1000);
    const auto result = recorder.stop();
    ASSERT_TRUE(result);
    // The tolerance is a single frame of the file, 1/16000 s for wav16. Frames still held in the
    // converter at stop() have to be written and counted, or the duration falls short.
    EXPECT_NEAR(result->duration, 2.0, 1.0 / row.fileRate);
    EXPECT_TRUE(result->hadSignal);

    const auto wav = readWav(result->path);
    EXPECT_EQ(wav.rate, row.fileRate);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    // The duration must agree with the samples really in the file: 2.0 s at 16000 Hz means 32000
    // of them, with half a sample allowed for rounding.
    EXPECT_NEAR(static_cast<double>(wav.samples.size()), result->duration * row.fileRate, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RecorderFormats,
                         testing::Values(FormatRow{"stereo48k", 48000, 2, AudioFormatChoice::wav16, 16000},
                                         FormatRow{"mono44k", 44100, 1, AudioFormatChoice::wav16, 16000},
                                         FormatRow{"mono16k", 16000, 1, AudioFormatChoice::wav16, 16000},
                                         FormatRow{"sixChannels", 96000, 6, AudioFormatChoice::wav16, 16000},
                                         FormatRow{"m4aFrom48k", 48000, 2, AudioFormatChoice::m4a, 24000}),
                         RowName{});

TEST_F(Recorder, FileIsCreatedExclusivelyWithOwnerOnlyMode) {
    startOrFail();
    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    recorder.stop();

    // An existing file, or a link planted at the path, is never written through.
    const auto error = recorder.start(path(), AudioFormatChoice::wav16, "");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), "Запись не удалась: не удалось создать файл: файл уже существует");
    const std::string target = path("target");
    // The link dangles, since its target does not exist yet. An open that followed it would create
    // the target, and the check below would find it.
    ASSERT_EQ(::symlink(target.c_str(), path("link.wav").c_str()), 0);
    EXPECT_TRUE(recorder.start(path("link.wav"), AudioFormatChoice::wav16, ""));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(Recorder, StartWhileRecordingCompletesTheOldFileAndStartsFreshCounters) {
    startOrFail();
    sim.microphone.tone(440, 0.5f, 1.0);
    // No stop() comes before this second start, so the start itself has to finish and close the
    // first file.
    ASSERT_FALSE(recorder.start(path("second.wav"), AudioFormatChoice::wav16, ""));
    EXPECT_EQ(sim.audioFiles.filesOpen, 1);
    const auto first = readWav(path());
    // A mono 16-bit sample takes two bytes, so one second at 16000 Hz gives about 32000 bytes of
    // data.
    EXPECT_EQ(first.dataBytes, first.samples.size() * 2);
    EXPECT_NEAR(static_cast<double>(first.samples.size()), 16000, 2);

    sim.microphone.silence(0.5);
    const auto second = recorder.stop();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path, path("second.wav"));
    // Counters carried over from the first recording would give 1.5 s here, and its tone would
    // turn hadSignal true despite the silence.
    EXPECT_NEAR(second->duration, 0.5, 0.001);
    EXPECT_FALSE(second->hadSignal);
}

// A cause of failure: arrange changes the simulated desktop before the start, and description is
// the exact sentence the user must read.
struct StartFailureRow {
    std::string name;
    std::function<void(sim::SimDesktop&)> arrange;
    std::string description;
};

using Kind = platform::CaptureRefusal::Kind;

// The returned function runs later, from the table row, so it keeps its own copies of the kind and
// the text.
std::function<void(sim::SimDesktop&)> refusing(Kind kind, std::string serverText) {
    return [kind, serverText](sim::SimDesktop& s) {
        s.microphone.startFailure = platform::CaptureRefusal{kind, serverText};
    };
}

class RecorderStartFailures : public RecorderFixture, public testing::WithParamInterface<StartFailureRow> {};

TEST_P(RecorderStartFailures, LeaveTheRecorderIdleWithNothingOpen) {
    GetParam().arrange(sim);
    const auto error = recorder.start(path(), AudioFormatChoice::wav16, "");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), GetParam().description);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(sim.microphone.streaming());
    // Some causes strike only after a file could have been created, so both the open handle and
    // the file on disk are checked.
    EXPECT_EQ(sim.audioFiles.filesOpen, 0);
    EXPECT_FALSE(std::filesystem::exists(path())) << "no empty recording is left in the temporary directory";
    EXPECT_FALSE(recorder.stop());
}

// An input that is missing, has no channels or runs at rate zero gives the same sentence. Each
// kind of server refusal has its own, and the server's English text appears in none of them.
INSTANTIATE_TEST_SUITE_P(
    Causes, RecorderStartFailures,
    testing::Values(StartFailureRow{"noInputAtAll", [](sim::SimDesktop& s) { s.audioDevices.list.clear(); },
                                    "Запись не удалась: микрофон недоступен"},
                    StartFailureRow{"inputWithoutChannels",
                                    [](sim::SimDesktop& s) {
                                        s.audioDevices.list = {{"odd", "Odd", 0}};
                                    },
                                    "Запись не удалась: микрофон недоступен"},
                    StartFailureRow{"inputAtRateZero", [](sim::SimDesktop& s) { s.microphone.sampleRates["vmic"] = 0; },
                                    "Запись не удалась: микрофон недоступен"},
                    StartFailureRow{"noConverter", [](sim::SimDesktop& s) { s.audioFiles.convertersAvailable = false; },
                                    "Запись не удалась: не удалось создать конвертер аудио"},
                    StartFailureRow{"sourceUnpluggedBeforeTheStart", refusing(Kind::sourceGone, "Entity killed"),
                                    "Запись не удалась: микрофон отключён"},
                    StartFailureRow{"serverGone", refusing(Kind::serverGone, "Connection terminated"),
                                    "Запись не удалась: нет связи со звуковым сервером"},
                    StartFailureRow{"serverDeniesAccess", refusing(Kind::accessDenied, "Access denied"),
                                    "Запись не удалась: звуковой сервер не дал доступа к микрофону"},
                    StartFailureRow{"serverNeverAnswers", refusing(Kind::timedOut, "Timeout"),
                                    "Запись не удалась: звуковой сервер не ответил вовремя"},
                    StartFailureRow{"deviceBusy", refusing(Kind::busy, "Device or resource busy"),
                                    "Запись не удалась: микрофон занят другой программой"},
                    StartFailureRow{"serverRefusesOtherwise", refusing(Kind::other, "Not supported"),
                                    "Запись не удалась: звуковой сервер не начал запись"}),
    RowName{});

// The user reads a sentence of ours; the log keeps the server's own words beside it.
TEST_F(Recorder, AServerRefusalIsLoggedWithTheServersWords) {
    using Lines = std::vector<std::string>;
    // The second row has no server text, and then nothing is logged at all. Both rounds use the
    // same path, which works only because a failed start leaves no file behind.
    for (const auto& [refusal, log] : std::vector<std::pair<platform::CaptureRefusal, Lines>>{
             {{Kind::serverGone, "Connection terminated"},
              {"запись не началась: нет связи со звуковым сервером — Connection terminated"}},
             {{Kind::other, ""}, {}}}) {
        sim.microphone.startFailure = refusal;
        const auto error = recorder.start(path(), AudioFormatChoice::wav16, "");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->detail, refusal.serverText);
        EXPECT_EQ(output.logLines(), log);
    }
}

TEST_F(Recorder, ChoosesTheDeviceOrFallsBackToTheDefault) {
    sim.audioDevices.list = {{"builtin", "Встроенный", 1}, {"usb", "USB", 2}};
    startOrFail(AudioFormatChoice::wav16, "usb");
    EXPECT_EQ(sim.microphone.streamSource(), "usb");
    recorder.stop();

    // Unknown or empty: the default, without a word.
    for (const std::string uid : {"unplugged", ""}) {
        // A start refuses a path that already exists, so each round needs a file name of its own:
        // unpluggedx.wav, then x.wav for the empty uid.
        ASSERT_FALSE(recorder.start(path(uid + "x.wav"), AudioFormatChoice::wav16, uid));
        EXPECT_EQ(sim.microphone.streamSource(), "builtin");
        recorder.stop();
    }
    EXPECT_TRUE(sim.microphone.systemLog.empty());

    // Present but refusing: the platform log says so, and the default records.
    sim.microphone.refusing["usb"] = 5;
    // A device that refuses is no reason to fail the start. The number set above reappears in
    // brackets in the platform log, while the program's own log stays empty.
    ASSERT_FALSE(recorder.start(path("refused.wav"), AudioFormatChoice::wav16, "usb"));
    EXPECT_EQ(sim.microphone.streamSource(), "builtin");
    EXPECT_EQ(sim.microphone.systemLog, std::vector<std::string>{"Sprechwerk: не удалось выбрать микрофон (5), "
                                                                 "используется устройство по умолчанию"});
    EXPECT_TRUE(output.logLines().empty());
}

TEST_F(Recorder, LevelIsReportedOnTheMainThreadAtMostEveryFiftyMilliseconds) {
    startOrFail();
    // At 48000 Hz, 0.01 s is 480 frames, so this sends exactly one buffer and can cause one report
    // at most.
    sim.microphone.tone(440, 0.5f, 0.01, 480);
    EXPECT_TRUE(levels.empty()) << "reports are queued for the main thread";
    settle();
    ASSERT_EQ(levels.size(), 1u) << "the first buffer is always reported";
    // The level is the root mean square, not the peak: a sine of amplitude 0.5 gives 0.5 / 1.414,
    // about 0.354.
    EXPECT_NEAR(levels[0], 0.5f / std::sqrt(2.0f), 0.01f);

    sim.loop.advance(50ms);  // exactly 0.05 s later: not yet
    sim.microphone.tone(440, 0.5f, 0.01, 480);
    settle();
    EXPECT_EQ(levels.size(), 1u);
    // The gap is counted from the last reported buffer, now 51 ms back. If the skipped buffer had
    // restarted it, only 1 ms would have passed and no report would follow.
    sim.loop.advance(1ms);
    sim.microphone.tone(440, 0.5f, 0.01, 480);
    settle();
    EXPECT_EQ(levels.size(), 2u);
}

TEST_F(Recorder, LevelComesFromTheFirstChannelOnly) {
    sim.audioDevices.list = {{"stereo", "Stereo", 2}};
    startOrFail();
    std::vector<float> frames;
    for (int i = 0; i < 4800; ++i) {
        // Samples are interleaved: the first channel stays at zero while the second swings between
        // -0.9 and 0.9. Mixing the channels or reading the wrong one would give a level above
        // zero.
        frames.push_back(0.0f);
        frames.push_back(i % 2 ? 0.9f : -0.9f);
    }
    sim.microphone.deliver(frames);
    settle();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0], 0.0f);
    // The verdict on the signal follows the first channel too, so a loud second channel does not
    // count.
    EXPECT_FALSE(recorder.stop()->hadSignal);
}

// The rows close in on the threshold from both sides: 0.0039 must stay below it and 0.0041 must
// pass.
struct SignalRow {
    std::string name;
    float quietLevel;    // of every buffer but one
    float loudestLevel;  // of the one buffer
    bool hadSignal;
};

class RecorderSignal : public RecorderFixture, public testing::WithParamInterface<SignalRow> {};

TEST_P(RecorderSignal, OneBufferAboveTheThresholdIsEnough) {
    const auto& row = GetParam();
    startOrFail();
    // A buffer filled with one value has that value as its level, so the numbers in a row are the
    // levels the recorder measures. Giving the frame count again as the buffer size keeps it all
    // in one buffer.
    const auto constant = [&](float value, std::size_t frames) {
        sim.microphone.deliver(std::vector<float>(frames, value), frames);
    };
    constant(row.quietLevel, 48000);
    sim.loop.advance(1s);  // not reported as a level, yet still counted for the verdict
    // These 256 frames lie between two stretches of 48000. A level averaged over the whole
    // recording would drown them, so the row at 0.0041 passes only if each buffer is judged alone.
    constant(row.loudestLevel, 256);
    constant(row.quietLevel, 48000);
    const auto result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->hadSignal, row.hadSignal);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, RecorderSignal,
                         testing::Values(SignalRow{"digitalSilence", 0, 0, false},
                                         SignalRow{"justBelow", 0.001f, 0.0039f, false},
                                         SignalRow{"oneLoudBuffer", 0, 0.0041f, true},
                                         SignalRow{"speechLevel", 0.05f, 0.2f, true}),
                         RowName{});

TEST_F(Recorder, WriteErrorIsReportedOncePerFailingBufferWhileCaptureGoesOn) {
    startOrFail();
    sim.microphone.tone(440, 0.5f, 0.5, 4800);
    // The simulated files fail with this errno, and the recorder's message has to name its cause,
    // a full disk.
    sim.audioFiles.failWritesWith = ENOSPC;
    // 0.3 s at 48000 Hz is 14400 frames, or three buffers of 4800, hence three identical failures
    // below.
    sim.microphone.tone(440, 0.5f, 0.3, 4800);  // three buffers
    EXPECT_TRUE(failures.empty()) << "reports are queued for the main thread";
    settle();
    EXPECT_EQ(failures, std::vector<std::string>(3, "ошибка записи файла: на диске не осталось места"));
    EXPECT_TRUE(recorder.isRecording());

    sim.audioFiles.failWritesWith = 0;
    sim.microphone.tone(440, 0.5f, 0.5, 4800);
    settle();
    EXPECT_EQ(failures.size(), 3u);
    const auto result = recorder.stop();
    // Half a second before the error and half a second after it. Counting the lost 0.3 s would
    // give 1.3.
    EXPECT_NEAR(result->duration, 1.0, 0.01) << "frames that failed to be written do not count";
}

// Unlike a write error, a failed conversion reaches nobody. It shows only in the duration, where
// the first half second is missing.
TEST_F(Recorder, ConversionErrorDropsTheBufferSilently) {
    startOrFail();
    sim.audioFiles.conversionsFail = true;
    sim.microphone.tone(440, 0.5f, 0.5);
    sim.audioFiles.conversionsFail = false;
    sim.microphone.tone(440, 0.5f, 0.5);
    settle();
    EXPECT_TRUE(failures.empty());
    EXPECT_NEAR(recorder.stop()->duration, 0.5, 0.01);
}

TEST_F(Recorder, ReportsQueuedBeforeTheRecorderIsGoneAreDropped) {
    // Outlives the recorder on purpose: a report that still ran after the block would land here
    // and be noticed.
    std::vector<float> seen;
    {
        AudioRecorder shortLived(sim.desktop);
        shortLived.onLevel = [&](float level) { seen.push_back(level); };
        ASSERT_FALSE(shortLived.start(path("brief.wav"), AudioFormatChoice::wav16, ""));
        sim.microphone.tone(440, 0.5f, 0.1);
    }
    // No stop() was called, so the destructor alone has to end the stream and close the file.
    EXPECT_FALSE(sim.microphone.streaming());
    EXPECT_EQ(sim.audioFiles.filesOpen, 0);
    settle();
    EXPECT_TRUE(seen.empty());
}

TEST_F(Recorder, MicrophoneAccessIsAnsweredLaterOnTheMainThread) {
    for (const bool allowed : {true, false}) {
        sim.microphone.allowed = allowed;
        // An empty optional means not answered yet, which a plain bool could not tell from a
        // refusal. The first check is for emptiness, the last one compares the answer itself.
        std::optional<bool> answer;
        recorder.requestMicAccess([&](bool granted) { answer = granted; });
        EXPECT_FALSE(answer);
        settle();
        EXPECT_EQ(answer, allowed);
    }
}

}  // namespace
