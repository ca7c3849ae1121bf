/*
 * Checks the converter from three sides: that the split into buffers leaves no trace in the
 * output, that tones below 8 kHz pass while those above are removed, and which channel counts and
 * rates are accepted. Signals and measures come from the tones helpers, which drain the converter
 * at the end, so each measurement starts with a new one.
 */
#include <gtest/gtest.h>

#include <random>

#include "ToneAnalysis.h"
#include "platform/linux/audio/SoxrConverter.h"

namespace {

// Null when the format is refused, which the last test relies on.
std::unique_ptr<platform::AudioConverter> to16k(platform::AudioFormat from = {tones::inputRate, 2}) {
    return linuxlayer::SoxrConverter::make(from, {tones::outputRate, 1});
}

TEST(SoxrConverter, BuffersOfAnySizeConvertAsOneStream) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> input(48000 * 2);
    for (auto& s : input) s = noise(random);

    // The block size is counted in frames, and 96000 exceeds the 48000 stereo frames here, so
    // everything goes through in one call.
    const auto whole = tones::convert(*to16k(), input, input.size());
    auto converter = to16k();
    std::vector<float> pieces;
    std::uniform_int_distribution<std::size_t> size(1, 8192);
    for (std::size_t first = 0; first < input.size() / 2;) {
        // Counts are in frames while the vector holds two floats for each, hence the halved size
        // and the doubled offset.
        const auto count = std::min(size(random), input.size() / 2 - first);
        ASSERT_TRUE(converter->convert(input.data() + first * 2, count, pieces));
        first += count;
    }
    ASSERT_TRUE(converter->drain(pieces));
    ASSERT_EQ(pieces.size(), whole.size());
    EXPECT_NEAR(double(whole.size()), 16000, 2) << "the drain releases what the filter held";
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(pieces[i], whole[i], 1e-5f) << i;
}

TEST(SoxrConverter, KeepsSpeechBandFlatAndRejectsWhatWouldAlias) {
    auto converter = [] { return to16k(); };
    EXPECT_GT(tones::snr(tones::steady(tones::convert(*converter(), tones::stereoSine(997, 2, 0.5f))), 997), 90);
    for (const double hz : {300.0, 1000.0, 4000.0, 7000.0}) {
        EXPECT_NEAR(tones::gain(*converter(), hz), 0, 0.5) << hz << " Hz, downmixed at unit gain";
    }
    // These lie above 8 kHz, half the output rate, and would fold back into the speech band: 9000
    // Hz would be heard at 16000 - 9000 = 7000 Hz.
    for (const double hz : {8200.0, 9000.0, 12000.0, 20000.0})
        EXPECT_LT(tones::gain(*converter(), hz), -80) << hz << " Hz";
}

TEST(SoxrConverter, ConvertsAnyChannelCountAndRefusesNone) {
    for (const int channels : {1, 2, 4, 6, 8}) {
        auto converter = to16k({44100, channels});
        ASSERT_TRUE(converter) << channels;
        std::vector<float> input(4410 * static_cast<std::size_t>(channels), 0.25f);
        std::vector<float> out;
        EXPECT_TRUE(converter->convert(input.data(), 4410, out));
    }
    EXPECT_FALSE(to16k({48000, 0}));
    EXPECT_FALSE(to16k({0, 2}));
}

}  // namespace
