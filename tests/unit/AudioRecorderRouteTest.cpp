/*
 * Changes or removes the input under a running recording and checks whether the recorder carries
 * on in the same file or gives up. Each test starts a recording through the fixture, makes the
 * simulated microphone send news about its stream, and calls settle() to let the main thread act
 * on it. The outcome is then read from the log lines, the reported failures and the number of
 * streams opened. Giving up only reports a failure: the recorder still counts as recording until
 * stop() hands over what was captured.
 */
#include "AudioRecorderTestSupport.h"

namespace {

using platform::RouteChange;

// These texts are compared with the recorder's output character by character, so a change of
// wording there has to be repeated here.
const std::string rebuiltLine = "аудиомаршрут сменился — тракт пересобран, запись продолжается";
const std::string limitText = "аудиоустройство переключается снова и снова — запись завершена";
const std::string goneText = "микрофон пропал — запись завершена";

using RouteRecovery = RecorderFixture;

TEST_F(RouteRecovery, EachOfFiveChangesRebuildsAndTheSixthEndsTheRecording) {
    startOrFail();
    const RouteChange changes[] = {RouteChange::moved, RouteChange::suspended, RouteChange::failed,
                                   RouteChange::formatChanged, RouteChange::defaultChanged};
    // The stream opened by the start is the first. Each pass expects the old count before settle()
    // and raises it for the next pass: 1 before the first rebuild, 6 after the fifth.
    int opened = 1;
    for (const auto change : changes) {
        sim.microphone.changeRoute(change);
        EXPECT_EQ(sim.microphone.streamsOpened, opened++) << "rebuilt on the main thread only";
        settle();
        EXPECT_TRUE(sim.microphone.streaming());
        sim.microphone.tone(440, 0.5f, 0.1);
    }
    EXPECT_EQ(output.logLines(), std::vector<std::string>(5, rebuiltLine));
    EXPECT_EQ(sim.microphone.streamsOpened, 6);
    EXPECT_TRUE(failures.empty());

    sim.microphone.changeRoute(RouteChange::moved);
    settle();
    EXPECT_EQ(failures, std::vector<std::string>{limitText});
    // The five lines read above are not returned again, so an empty list means that the sixth
    // change logged no rebuild.
    EXPECT_TRUE(output.logLines().empty());
    EXPECT_EQ(sim.microphone.streamsOpened, 6) << "the sixth change leaves the chain as it is";
    EXPECT_TRUE(recorder.isRecording());
    // Five passes of 0.1 s each, gathered across five rebuilt streams into one duration.
    EXPECT_NEAR(recorder.stop()->duration, 0.5, 0.01);
}

TEST_F(RouteRecovery, ChangesWhileIdleOrFromAReplacedStreamCountForNothing) {
    startOrFail();
    recorder.stop();
    sim.microphone.changeRoute(RouteChange::moved);
    settle();
    EXPECT_TRUE(output.logLines().empty());

    // Five changes in the next recording are still allowed; two pieces of news from one stream
    // are one change, since the second one speaks of a stream already replaced.
    startOrFail(AudioFormatChoice::m4a);
    // Ten pieces of news, five changes. If each piece counted, the third pass would bring the
    // sixth and end the recording.
    for (int i = 0; i < 5; ++i) {
        sim.microphone.changeRoute(RouteChange::moved);
        sim.microphone.changeRoute(RouteChange::formatChanged);
        settle();
    }
    EXPECT_EQ(output.logLines().size(), 5u);
    EXPECT_TRUE(failures.empty());
}

TEST_F(RouteRecovery, PinnedSourceUnpluggedMovesToTheDefaultIntoTheSameFile) {
    sim.audioDevices.list = {{"builtin", "Встроенный", 1}, {"usb", "USB", 2}};
    sim.microphone.sampleRates = {{"usb", 48000}, {"builtin", 44100}};
    startOrFail(AudioFormatChoice::wav16, "usb");
    sim.microphone.tone(440, 0.5f, 1.0);
    sim.microphone.unplug("usb");
    settle();
    EXPECT_EQ(sim.microphone.streamSource(), "builtin");
    // The new stream takes the rate and channel count of the new source, 44100 Hz mono after 48000
    // Hz stereo, while the file below stays at 16000 Hz throughout.
    EXPECT_EQ(sim.microphone.streamFormat(), (platform::AudioFormat{44100, 1}));
    sim.microphone.tone(440, 0.5f, 1.0);

    const auto result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->duration, 2.0, 0.01);
    const auto wav = readWav(result->path);
    EXPECT_EQ(wav.rate, 16000u);
    ASSERT_NEAR(static_cast<double>(wav.samples.size()), 32000, 4);
    auto loudest = [&](std::size_t from, std::size_t to) {
        int peak = 0;
        for (auto i = from; i < to; ++i) peak = std::max(peak, std::abs(int(wav.samples[i])));
        return peak;
    };
    // A tone of amplitude 0.5 peaks near 16384 in 16-bit samples, so 10000 leaves room for
    // conversion losses but fails on a silent half.
    EXPECT_GT(loudest(0, 16000), 10000) << "before the change";
    EXPECT_GT(loudest(16000, 32000), 10000) << "after the change";
    EXPECT_EQ(output.logLines(), std::vector<std::string>{rebuiltLine});
}

TEST_F(RouteRecovery, OnlyInputGoneEndsTheRecordingButKeepsItsAudio) {
    startOrFail();
    sim.microphone.speech(0.3f, 1.0);
    sim.microphone.unplug("vmic");
    settle();
    EXPECT_EQ(failures, std::vector<std::string>{goneText});
    EXPECT_TRUE(output.logLines().empty());
    // The stream is gone, but the file waits for stop(), which still returns the second of speech.
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_FALSE(sim.microphone.streaming());

    const auto result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->duration, 1.0, 0.01);
    EXPECT_TRUE(result->hadSignal);
    EXPECT_FALSE(recorder.stop());
}

TEST_F(RouteRecovery, ServerRefusingTheNewStreamEndsTheRecording) {
    startOrFail();
    // Set after the start has succeeded, so the refusal meets only the attempt to rebuild.
    sim.microphone.startFailure =
        platform::CaptureRefusal{platform::CaptureRefusal::Kind::busy, "Device or resource busy"};
    sim.microphone.changeRoute(RouteChange::suspended);
    settle();
    EXPECT_EQ(failures, std::vector<std::string>{goneText});
    EXPECT_TRUE(recorder.stop());
}

}  // namespace
