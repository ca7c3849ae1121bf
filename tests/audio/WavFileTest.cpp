/*
 * Writes samples through WavFile and reads the raw bytes back to check the header, the sample
 * values and the length. The same check of the header against the file's length is used on a
 * closed file, on one still open between writes, and on one cut short by a size limit. The fixture
 * gives each test its own directory, and small little-endian readers pick the header fields out by
 * offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "platform/linux/audio/WavFile.h"

namespace {

using linuxlayer::WavFile;

class Wav : public testing::Test {
protected:
    Wav() {
        char pattern[] = "/tmp/wav-file-test-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    ~Wav() override { std::filesystem::remove_all(dir); }

    // Records a failure and returns null when the file cannot be made; tests that expect a refusal
    // use WavFile::create itself.
    std::unique_ptr<platform::AudioFile> create(const std::string& name) {
        auto made = WavFile::create(dir + "/" + name);
        if (!made) {
            ADD_FAILURE() << made.reason();
            return nullptr;
        }
        return std::move(made).value();
    }

    // Reads through a stream of its own, so it sees only what the writer has already handed to the
    // system, even while the file is open.
    std::vector<char> bytes(const std::string& name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string dir;
};

std::int16_t le16(const std::vector<char>& b, std::size_t at) {
    // Without the unsigned casts a byte of 0x80 or more could be sign-extended and overwrite the
    // other half with ones.
    return std::int16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}
std::uint32_t le32(const std::vector<char>& b, std::size_t at) {
    // The low half goes through uint16 for the same reason: 0xAC44 is negative as an int16 and
    // would otherwise fill the upper 16 bits.
    return std::uint32_t(std::uint16_t(le16(b, at))) | (std::uint32_t(std::uint16_t(le16(b, at + 2))) << 16);
}

std::vector<float> tone(double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(16000 * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 440 * double(i) / 16000));
    return samples;
}

// The header's two sizes agree with the file's length: any reader takes all of it, and no more.
void expectWhole(const std::vector<char>& b) {
    // Guards the fixed offsets below. A failed ASSERT leaves only this function, not the test that
    // called it.
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.data(), 4), "RIFF");
    EXPECT_EQ(std::string(b.data() + 8, 8), "WAVEfmt ");
    EXPECT_EQ(std::string(b.data() + 36, 4), "data");
    // The RIFF size leaves out its own first 8 bytes and the data size the 44-byte header: a file
    // of 1644 bytes holds 1636 and 1600.
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(le32(b, 40), b.size() - 44);
    EXPECT_EQ(b.size() % 2, 0u) << "whole samples only";
}

TEST_F(Wav, HoldsTheSamplesAs16BitMonoAt16k) {
    // Covers full scale, values beyond it, and the smallest step. The scale is 32767 both ways:
    // 0.5 gives 16383.5, stored as 16384, while 2.0 and -2.0 are clamped to 32767 and -32767.
    const std::vector<float> samples{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f, 1.0f / 32767};
    {
        auto file = create("take.wav");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->format(), (platform::AudioFormat{16000, 1}));
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(file->write(samples.data(), samples.size()).ok());
    }
    const auto b = bytes("take.wav");
    ASSERT_EQ(b.size(), 44 + 100 * samples.size() * 2) << "a plain header and the data, nothing else";
    expectWhole(b);
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1);  // PCM
    EXPECT_EQ(le16(b, 22), 1);  // mono
    EXPECT_EQ(le32(b, 24), 16000u);
    // Bytes per second: 16000 samples of 2 bytes each. The next field is the size of one such
    // frame.
    EXPECT_EQ(le32(b, 28), 32000u);
    EXPECT_EQ(le16(b, 32), 2);
    EXPECT_EQ(le16(b, 34), 16);  // bits
    const std::vector<std::int16_t> expected{0, 16384, -16384, 32767, -32767, 32767, -32767, 1};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(le16(b, 44 + 2 * i), expected[i]) << i;
}

TEST_F(Wav, IsWholeAfterEveryWriteWhileStillOpen) {
    // What a crash leaves behind: the file as it is between two writes, never closed.
    auto file = create("open.wav");
    ASSERT_TRUE(file);
    // Valid before the first write too: a bare header with a data size of 0.
    expectWhole(bytes("open.wav"));
    const auto samples = tone(0.3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(file->write(samples.data(), samples.size()).ok());
        const auto b = bytes("open.wav");
        expectWhole(b);
        EXPECT_EQ(b.size(), 44 + (i + 1) * samples.size() * 2);
    }
}

TEST_F(Wav, IsCreatedExclusivelyOwnerOnlyAndNeverThroughALink) {
    ASSERT_TRUE(create("mine.wav"));
    struct stat info {};
    ASSERT_EQ(::stat((dir + "/mine.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(WavFile::create(dir + "/mine.wav").reason(), std::make_error_code(std::errc::file_exists));
    // A dangling link: following it would create "elsewhere", which is checked for below.
    ASSERT_EQ(::symlink((dir + "/elsewhere").c_str(), (dir + "/link.wav").c_str()), 0);
    EXPECT_EQ(WavFile::create(dir + "/link.wav").reason(), std::make_error_code(std::errc::file_exists));
    EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere"));
    EXPECT_EQ(WavFile::create(dir + "/missing/take.wav").reason(),
              std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST_F(Wav, ADiskThatRefusesMidWriteLeavesAWholeFileAndEveryLaterWriteFails) {
    auto file = create("full.wav");
    ASSERT_TRUE(file);
    std::vector<std::error_code> results;
    {
        // After the 44-byte header 4053 bytes fit, which is 2026 samples and one stray byte. That
        // byte has to go again, leaving 44 + 4052 = 4096.
        const FileSizeLimit full(4097);  // odd: it tears a sample in two
        // One second is 32000 bytes, so the first write already meets the limit, and the two after
        // it must report the same error.
        results = writeEach(*file, tone(1.0), 3);
        // Closed while the limit still holds, so finishing the file cannot count on more room.
        file.reset();
    }
    EXPECT_EQ(results, std::vector<std::error_code>(3, std::make_error_code(std::errc::file_too_large)));
    const auto b = bytes("full.wav");
    EXPECT_EQ(b.size(), 4096u) << "what fitted, to the last whole sample";
    expectWhole(b);
}

}  // namespace
