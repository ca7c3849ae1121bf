#include "platform/linux/audio/WavFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include <unistd.h>

#include "platform/linux/audio/Pcm16.h"
#include "platform/linux/audio/WriteAt.h"

namespace linuxlayer {

namespace {

static_assert(std::endian::native == std::endian::little, "the samples are written as they are in memory");

constexpr std::uint32_t headerBytes = 44;
constexpr std::uint32_t riffSizeAt = 4;
constexpr std::uint32_t dataSizeAt = 40;

void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> WavFile::create(const std::string& path) {
    return createExclusively(
        path, [](int fd) { return std::unique_ptr<WavFile>(new WavFile(fd)); },
        [](WavFile& file) { return file.writeHeader(); });
}

platform::Result<void, std::error_code> WavFile::writeHeader() {
    // Always the whole header: one small write, in place, that also brings the sizes up to date.
    std::array<std::uint8_t, headerBytes> header{};
    std::memcpy(header.data(), "RIFF", 4);
    put32(header.data() + riffSizeAt, headerBytes - 8 + dataBytes_);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    put32(header.data() + 16, 16);  // the format chunk's size
    put16(header.data() + 20, 1);   // integer PCM
    put16(header.data() + 22, 1);   // channels
    put32(header.data() + 24, sampleRate);
    put32(header.data() + 28, sampleRate * 2);  // bytes a second
    put16(header.data() + 32, 2);               // bytes a frame
    put16(header.data() + 34, 16);              // bits a sample
    std::memcpy(header.data() + 36, "data", 4);
    put32(header.data() + dataSizeAt, dataBytes_);
    std::size_t done = 0;
    return writeAt(fd_.get(), header.data(), header.size(), 0, done);
}

platform::Result<void, std::error_code> WavFile::write(const float* samples, std::size_t frames) {
    if (failed_) return platform::failure(failed_);
    // RIFF counts in 32 bits: a recording that long is far past any dictation's limit.
    constexpr auto most = std::numeric_limits<std::uint32_t>::max() - headerBytes;
    if (frames * 2 > most - dataBytes_) return platform::failure(std::make_error_code(std::errc::file_too_large));
    pcm_.resize(frames);
    std::transform(samples, samples + frames, pcm_.begin(), pcm16);
    std::size_t done = 0;
    const auto written = writeAt(fd_.get(), pcm_.data(), frames * 2, headerBytes + dataBytes_, done);
    // What did get written counts, to the last whole sample; a torn one is cut off.
    dataBytes_ += static_cast<std::uint32_t>(done & ~std::size_t{1});
    if (!written) {
        failed_ = written.reason();
        (void)::ftruncate(fd_.get(), headerBytes + dataBytes_);
    }
    const auto header = writeHeader();
    return written ? header : written;
}

}  // namespace linuxlayer
