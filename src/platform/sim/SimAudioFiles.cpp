/*
 * Writes float samples to disk as 16-bit mono WAVE and converts audio to mono at another sample
 * rate. create() starts a new file with a placeholder header, write() appends samples and counts
 * their bytes, and the file's destructor goes back to fill in the sizes. A converter keeps unused
 * input from one convert() to the next until drain() empties it. Files and converters refer back
 * to the SimAudioFiles that made them for its failure switches and open count, so it must outlive
 * them.
 */
#include "platform/sim/SimAudioFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "FdWrite.h"

namespace sim {

namespace {

constexpr std::size_t wavHeaderBytes = 44;

// Stores the lowest byte first, as WAVE requires: 16000 is 0x3E80, so four bytes become 80 3E 00
// 00.
void putLE(std::array<char, wavHeaderBytes>& header, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::array<char, wavHeaderBytes> wavHeader(std::uint32_t rate, std::uint32_t dataBytes) {
    std::array<char, wavHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 plus the samples, so
    // 32000 data bytes give 32036.
    putLE(h, 4, 36 + dataBytes, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    putLE(h, 16, 16, 4);  // fmt chunk size
    putLE(h, 20, 1, 2);   // PCM
    putLE(h, 22, 1, 2);   // mono
    putLE(h, 24, rate, 4);
    putLE(h, 28, rate * 2, 4);  // bytes per second
    putLE(h, 32, 2, 2);         // block align
    putLE(h, 34, 16, 2);        // bits per sample
    std::memcpy(h.data() + 36, "data", 4);
    putLE(h, 40, dataBytes, 4);
    return h;
}

class WavFile final : public platform::AudioFile {
public:
    WavFile(SimAudioFiles& files, int fd, double rate) : files_(files), fd_(fd), rate_(rate) { ++files_.filesOpen; }
    ~WavFile() override {
        // The data size is final only here. The new header is as long as the placeholder, so it
        // leaves the samples alone; if the seek fails it is not written, as it would land after
        // them.
        const auto header = wavHeader(static_cast<std::uint32_t>(rate_), dataBytes_);
        if (::lseek(fd_, 0, SEEK_SET) == 0) writeAll(fd_, {header.data(), header.size()});
        ::close(fd_);
        --files_.filesOpen;
    }
    platform::AudioFormat format() const override { return {rate_, 1}; }
    platform::Result<void, std::error_code> write(const float* samples, std::size_t frames) override {
        // A simulated failure returns early, so neither the file nor dataBytes_ changes.
        if (const int code = files_.failWritesWith)
            return platform::failure(std::error_code(code, std::generic_category()));
        std::vector<std::int16_t> pcm(frames);
        std::transform(samples, samples + frames, pcm.begin(), [](float s) {
            // Clamped before the cast, because a louder sample would not fit in 16 bits: 1.5
            // becomes 32767 and -1 becomes -32767.
            return static_cast<std::int16_t>(std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        });
        if (!writeAll(fd_, {reinterpret_cast<const char*>(pcm.data()), pcm.size() * sizeof(std::int16_t)})) {
            // A code of 0 would read as success, so EIO stands in when errno is not set.
            return platform::failure(std::error_code(errno ? errno : EIO, std::generic_category()));
        }
        dataBytes_ += static_cast<std::uint32_t>(pcm.size() * sizeof(std::int16_t));
        return {};
    }

private:
    SimAudioFiles& files_;
    int fd_;
    double rate_;
    std::uint32_t dataBytes_ = 0;
};

class LinearConverter final : public platform::AudioConverter {
public:
    LinearConverter(SimAudioFiles& files, platform::AudioFormat from, platform::AudioFormat to)
        : files_(files), channels_(static_cast<std::size_t>(from.channels)), step_(from.sampleRate / to.sampleRate) {}

    bool convert(const float* interleaved, std::size_t frames, std::vector<float>& out) override {
        if (files_.conversionsFail) return false;
        for (std::size_t i = 0; i < frames; ++i) {
            float sum = 0;
            for (std::size_t c = 0; c < channels_; ++c) sum += interleaved[i * channels_ + c];
            pending_.push_back(sum / static_cast<float>(channels_));
        }
        // Each output sample needs the input sample after it; the last one waits for the next call.
        while (position_ + 1 < static_cast<double>(pending_.size())) {
            const auto i = static_cast<std::size_t>(position_);
            const auto frac = static_cast<float>(position_ - static_cast<double>(i));
            out.push_back(pending_[i] * (1 - frac) + pending_[i + 1] * frac);
            position_ += step_;
        }
        // A large step can carry the position past the input at hand. At step 3 with two samples
        // it reaches 3: both are dropped and 1 remains, so the next buffer is read from its second
        // sample.
        const auto passed = std::min(static_cast<std::size_t>(position_), pending_.size());
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(passed));
        position_ -= static_cast<double>(passed);
        return true;
    }

    // Ends the stream. The last sample has no successor to blend with, so it is held: samples 0
    // and 1 at step 0.5 give 0 and 0.5 from convert(), then 1 and 1 here.
    bool drain(std::vector<float>& out) override {
        for (; position_ < static_cast<double>(pending_.size()); position_ += step_) {
            out.push_back(pending_[static_cast<std::size_t>(position_)]);
        }
        pending_.clear();
        position_ = 0;
        return true;
    }

private:
    SimAudioFiles& files_;
    std::size_t channels_;
    // Input samples per output sample: 48000 to 16000 gives 3, 8000 to 16000 gives 0.5.
    double step_;
    std::vector<float> pending_;  // mono input not yet passed by the output position
    double position_ = 0;         // of the next output sample, in input samples from pending_[0]
};

}  // namespace

platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> SimAudioFiles::create(
    const std::string& path, platform::AudioFileKind kind) {
    // O_EXCL makes an existing path an error instead of overwriting it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return platform::failure(std::error_code(errno, std::generic_category()));
    const auto header = wavHeader(0, 0);
    writeAll(fd, {header.data(), header.size()});
    const double rate = kind == platform::AudioFileKind::aacM4a ? 24000 : 16000;
    return std::unique_ptr<platform::AudioFile>(std::make_unique<WavFile>(*this, fd, rate));
}

std::unique_ptr<platform::AudioConverter> SimAudioFiles::makeConverter(platform::AudioFormat from,
                                                                       platform::AudioFormat to) {
    // The comparison is negated so that a NaN rate is turned away too; zero channels would divide
    // by zero when mixing to mono.
    if (!convertersAvailable || from.channels < 1 || !(from.sampleRate > 0) || !(to.sampleRate > 0)) return nullptr;
    return std::make_unique<LinearConverter>(*this, from, to);
}

}  // namespace sim
