/*
 * Writes M4A and WAV files through FfmpegAudioFiles into a temporary directory and checks what
 * ends up on disk. The M4A tests write in pieces, let the file object go so that the file is
 * finished, and only then open it with libavformat or measure its size. The last test looks at how
 * files are created: their permissions, and the errors for paths that are taken, linked or lack a
 * directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ToneAnalysis.h"
#include "platform/linux/audio/SoxrConverter.h"
#include "platform/linux/ffmpeg/FfmpegAudioFiles.h"

namespace {

using platform::AudioFileKind;

// gtest builds a new fixture for each test, so each has a directory of its own and file names
// cannot clash between tests.
class FfmpegFile : public testing::Test {
protected:
    FfmpegFile() {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/ffmpeg-file-test-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    ~FfmpegFile() override { std::filesystem::remove_all(dir); }

    // For files that are expected to be made: a refusal is recorded as a failure and gives null,
    // which callers must check before writing. Tests that expect a refusal call files.create
    // directly to see the reason.
    std::unique_ptr<platform::AudioFile> create(const std::string& name, AudioFileKind kind) {
        auto made = files.create(dir + "/" + name, kind);
        if (!made) {
            ADD_FAILURE() << made.reason();
            return nullptr;
        }
        return std::move(made).value();
    }

    std::string dir;
    linuxlayer::FfmpegAudioFiles files;
};

std::vector<float> tone(double rate, double seconds) {
    // The count is cut to whole samples: 2.0 s at 24000 Hz gives 48000.
    std::vector<float> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 440 * double(i) / rate));
    return samples;
}

TEST_F(FfmpegFile, M4aDecodesAsMonoAacAt24kWithEveryFlushedSample) {
    const auto samples = tone(24000, 2.0);
    {
        // The inner scope destroys the file before it is opened for reading; the end of the
        // recording is on disk only after that.
        auto file = create("take.m4a", AudioFileKind::aacM4a);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->format(), (platform::AudioFormat{24000, 1}));
        // Pieces of 1000 do not line up with AAC's frames of 1024 samples, so the writer has to
        // carry remainders over. The 48000 samples fill 46 frames and leave 896 for a partial one.
        for (std::size_t first = 0; first < samples.size(); first += 1000) {
            ASSERT_TRUE(file->write(samples.data() + first, std::min<std::size_t>(1000, samples.size() - first)).ok());
        }
    }
    AVFormatContext* input = nullptr;
    ASSERT_EQ(avformat_open_input(&input, (dir + "/take.m4a").c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    ASSERT_EQ(input->nb_streams, 1u);
    // Points into the input context, so it may be used only until avformat_close_input.
    const AVCodecParameters* codec = input->streams[0]->codecpar;
    EXPECT_EQ(codec->codec_id, AV_CODEC_ID_AAC);
    EXPECT_EQ(codec->sample_rate, 24000);
    EXPECT_EQ(codec->ch_layout.nb_channels, 1);
    // The duration is counted in AV_TIME_BASE units, 1000000 to the second, so 2000000 reads as
    // 2.0.
    EXPECT_NEAR(double(input->duration) / AV_TIME_BASE, 2.0, 0.05) << "the last partial frame is flushed too";
    avformat_close_input(&input);
}

// Speech with the pauses of digital silence between its words, at the encoder's 24 kHz.
std::vector<float> speech24k(const std::string& dir) {
    const std::string wav = dir + "/speech.wav";
    const std::string command = "espeak-ng -w " + wav +
                                " 'The quick brown fox jumps over the lazy dog. Dictation "
                                "turns speech into text, one sentence after another, while the microphone keeps "
                                "listening. Another sentence follows, with a few more words to say.'";
    // An empty result stands for a failed command; the caller's check of the length turns it into
    // a test failure.
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> mono;
    // Starts behind a 44-byte WAV header and joins each little-endian pair: bytes 00 40 make
    // 16384, which is 0.5. A lone last byte is dropped.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        mono.push_back(float(std::int16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8))) / 32768.0f);
    }
    std::vector<float> speech;
    // The source rate is fixed here, not read from the header. The converter is not drained, so
    // the little its filter still holds is missing from the end.
    linuxlayer::SoxrConverter::make({22050, 1}, {24000, 1})->convert(mono.data(), mono.size(), speech);
    return speech;
}

TEST_F(FfmpegFile, M4aAveragesTheBitRateAskedForOnSpeechAndOnNoise) {
    std::vector<float> noise(24000 * 20);
    // A fixed seed gives the same noise on every run.
    std::mt19937 random(3);
    std::normal_distribution<float> hiss(0, 0.01f);
    for (auto& s : noise) s = hiss(random);
    const auto speech = speech24k(dir);
    ASSERT_GT(speech.size(), 24000u * 5) << "espeak-ng spoke";
    for (const auto& [name, samples] : {std::pair{"speech", speech}, std::pair{"noise", noise}}) {
        const std::string file = dir + "/" + name + ".m4a";
        // The name is a plain char pointer here; wrapping the literal in std::string compares the
        // text, not the addresses.
        const int rounds = name == std::string("speech") ? 3 : 1;  // a dictation's length
        {
            // Closed at the end of this scope, so that the size measured below includes everything
            // written on closing.
            auto made = create(std::string(name) + ".m4a", AudioFileKind::aacM4a);
            ASSERT_TRUE(made);
            for (int round = 0; round < rounds; ++round) {
                for (std::size_t first = 0; first < samples.size(); first += 4096) {
                    ASSERT_TRUE(
                        made->write(samples.data() + first, std::min<std::size_t>(4096, samples.size() - first)).ok());
                }
            }
        }
        const double seconds = double(samples.size() * rounds) / 24000;
        // The whole file counts, container included. For the 20 s of noise, 64 kbit/s is 160000
        // bytes, and the 10% tolerance allows 144000 to 176000.
        const double kbits = double(std::filesystem::file_size(file)) * 8 / seconds / 1000;
        EXPECT_NEAR(kbits, 64, 6.4) << name;
    }
}

TEST_F(FfmpegFile, IsCreatedExclusivelyOwnerOnlyAndNeverThroughALink) {
    ASSERT_TRUE(create("mine.wav", AudioFileKind::wavPcm16));
    struct stat info {};
    ASSERT_EQ(::stat((dir + "/mine.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Asking for another kind makes no difference: the path is taken, so creation is refused.
    EXPECT_EQ(files.create(dir + "/mine.wav", AudioFileKind::aacM4a).reason(),
              std::make_error_code(std::errc::file_exists));
    // The link's target does not exist, so a create that followed the link would make it; the
    // check below would then find "elsewhere".
    ASSERT_EQ(::symlink((dir + "/elsewhere").c_str(), (dir + "/link.wav").c_str()), 0);
    EXPECT_EQ(files.create(dir + "/link.wav", AudioFileKind::wavPcm16).reason(),
              std::make_error_code(std::errc::file_exists));
    EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere"));
    EXPECT_EQ(files.create(dir + "/missing/take.wav", AudioFileKind::wavPcm16).reason(),
              std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
