#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "FileSizeLimit.h"
#include "platform/linux/aac/AacAudioFiles.h"
#include "platform/linux/audio/SoxrConverter.h"

namespace {

using platform::AudioFileKind;

// What a command printed on its standard output; the files are read by ffmpeg's own tools, as a
// player or the parent would read them, not by the code that wrote them.
std::string output(const std::string& command) {
    std::string printed;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[65536];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) printed.append(chunk, got);
        ::pclose(pipe);
    }
    return printed;
}

// The file decoded as a player hears it: 24 kHz mono, the priming cut off. ffmpeg does not cut
// the padding after the edit list's end, so up to one frame more is heard.
std::vector<float> decoded(const std::string& path) {
    const auto bytes = output("ffmpeg -nostdin -v quiet -i " + path + " -f s16le -ac 1 -ar 24000 -");
    std::vector<float> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = float(std::int16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8)) / 32768.0f;
    }
    return samples;
}

// What ffmpeg says is wrong with the file when it reads all of it; empty for a sound file.
std::string complaints(const std::string& path) {
    return output("ffmpeg -nostdin -v error -xerror -i " + path + " -f null - 2>&1");
}

// The track as its index gives it: the codec, and the samples the edit list plays.
nlohmann::json probed(const std::string& path) {
    const auto probe = nlohmann::json::parse(
        output("ffprobe -v error -show_entries stream=codec_name,profile,sample_rate,channels,duration_ts -of json " +
               path),
        nullptr, false);
    return probe.contains("streams") && probe["streams"].size() == 1 ? probe["streams"][0] : nlohmann::json();
}

class AacM4a : public testing::Test {
protected:
    AacM4a() {
        char pattern[] = "/tmp/aac-m4a-test-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    ~AacM4a() override { std::filesystem::remove_all(dir); }

    // Writes `samples` in pieces of `piece`, as the recorder hands them over, and closes the file.
    std::string record(const std::string& name, const std::vector<float>& samples, std::size_t piece, int rounds = 1) {
        const auto path = dir + "/" + name;
        auto made = files.create(path, AudioFileKind::aacM4a);
        if (!made) {
            ADD_FAILURE() << made.reason();
            return path;
        }
        const auto file = std::move(made).value();
        EXPECT_EQ(file->format(), (platform::AudioFormat{24000, 1}));
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t first = 0; first < samples.size(); first += piece) {
                EXPECT_TRUE(file->write(samples.data() + first, std::min(piece, samples.size() - first)).ok());
            }
        }
        return path;
    }

    std::string dir;
    linuxlayer::AacAudioFiles files;
};

std::vector<float> tone(double seconds, double hertz = 440) {
    std::vector<float> samples(static_cast<std::size_t>(24000 * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(2 * std::numbers::pi * hertz * double(i) / 24000));
    return samples;
}

TEST_F(AacM4a, PlaysAsMonoAacLcAt24kWithEverySampleInPlace) {
    // An odd length and odd pieces: the last partial frame must come out too.
    const auto samples = tone(2.0 + 333.0 / 24000);
    const auto path = record("take.m4a", samples, 1000);
    EXPECT_EQ(complaints(path), "");
    const auto stream = probed(path);
    ASSERT_FALSE(stream.is_null());
    EXPECT_EQ(stream["codec_name"], "aac");
    EXPECT_EQ(stream["profile"], "LC");
    EXPECT_EQ(stream["sample_rate"], "24000");
    EXPECT_EQ(stream["channels"], 1);
    EXPECT_EQ(stream["duration_ts"], samples.size()) << "the encoder's priming and padding are not played";

    const auto heard = decoded(path);
    ASSERT_GE(heard.size(), samples.size());
    // In place: the tone comes back at the time it was written, not a frame early or late.
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        signal += double(samples[i]) * samples[i];
        error += double(samples[i] - heard[i]) * (samples[i] - heard[i]);
    }
    EXPECT_GT(10 * std::log10(signal / error), 20.0);
}

TEST_F(AacM4a, AShortRecordingIsStillASoundFile) {
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{1024}, std::size_t{5000}}) {
        const auto path = record("short" + std::to_string(length) + ".m4a", tone(double(length) / 24000), 512);
        EXPECT_EQ(complaints(path), "") << length;
        const auto stream = probed(path);
        ASSERT_FALSE(stream.is_null()) << length;
        EXPECT_EQ(stream.value("duration_ts", std::size_t{0}), length);
    }
}

// Speech with the pauses of digital silence between its words, at the encoder's 24 kHz.
std::vector<float> speech24k(const std::string& dir) {
    const std::string wav = dir + "/speech.wav";
    const std::string command = "espeak-ng -w " + wav +
                                " 'The quick brown fox jumps over the lazy dog. Dictation "
                                "turns speech into text, one sentence after another, while the microphone keeps "
                                "listening. Another sentence follows, with a few more words to say.'";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> mono;
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        mono.push_back(float(std::int16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8))) / 32768.0f);
    }
    std::vector<float> speech;
    linuxlayer::SoxrConverter::make({22050, 1}, {24000, 1})->convert(mono.data(), mono.size(), speech);
    return speech;
}

TEST_F(AacM4a, HoldsTheBitRateAskedForOnSpeechOnNoiseAndOnSilence) {
    std::vector<float> noise(24000 * 20);
    std::mt19937 random(3);
    std::normal_distribution<float> hiss(0, 0.01f);
    for (auto& s : noise) s = hiss(random);
    const auto speech = speech24k(dir);
    ASSERT_GT(speech.size(), 24000u * 5) << "espeak-ng spoke";
    const std::vector<float> silence(24000 * 20);
    for (const auto& [name, samples, rounds] :
         {std::tuple{"speech", speech, 3}, std::tuple{"noise", noise, 1}, std::tuple{"silence", silence, 1}}) {
        const auto path = record(std::string(name) + ".m4a", samples, 4096, rounds);
        const double seconds = double(samples.size() * std::size_t(rounds)) / 24000;
        const double kbits = double(std::filesystem::file_size(path)) * 8 / seconds / 1000;
        EXPECT_NEAR(kbits, 64, 6.4) << name;
    }
}

TEST_F(AacM4a, ADiskThatRefusesMidWriteStillLeavesASoundFileOfWhatFitted) {
    const auto path = dir + "/full.m4a";
    auto file = std::move(files.create(path, AudioFileKind::aacM4a)).value();
    const auto second = tone(1.0);
    ASSERT_TRUE(file->write(second.data(), second.size()).ok());
    std::vector<std::error_code> results;
    {
        const FileSizeLimit full(std::filesystem::file_size(path) + 4000);
        results = writeEach(*file, second, 3);
        file.reset();  // the index too is written against the limit
    }
    EXPECT_EQ(results, std::vector<std::error_code>(3, std::make_error_code(std::errc::file_too_large)));
    EXPECT_EQ(complaints(path), "");
    const auto played = probed(path).value("duration_ts", std::size_t{0});
    EXPECT_GT(played, 24000u) << "the second before the refusal is kept";
    // 4000 bytes more hold half a second at 64 kbit/s, and the index took some of them.
    EXPECT_LT(played, 24000u + 12000u);
}

TEST_F(AacM4a, IsCreatedExclusivelyOwnerOnlyAndNeverThroughALink) {
    ASSERT_TRUE(files.create(dir + "/mine.m4a", AudioFileKind::aacM4a));
    struct stat info {};
    ASSERT_EQ(::stat((dir + "/mine.m4a").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(files.create(dir + "/mine.m4a", AudioFileKind::aacM4a).reason(),
              std::make_error_code(std::errc::file_exists));
    ASSERT_EQ(::symlink((dir + "/elsewhere").c_str(), (dir + "/link.m4a").c_str()), 0);
    EXPECT_EQ(files.create(dir + "/link.m4a", AudioFileKind::aacM4a).reason(),
              std::make_error_code(std::errc::file_exists));
    EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere"));
    EXPECT_EQ(files.create(dir + "/missing/take.m4a", AudioFileKind::aacM4a).reason(),
              std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
