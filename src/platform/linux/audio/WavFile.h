#pragma once
// The recording on disk as WAVE with 16-bit PCM, mono, 16 kHz, written as it is captured. The
// header's sizes are brought up to date after every write, so a recording cut short (a full disk,
// a crash) is still a whole, readable file up to its last write. The file is created exclusively,
// never through a link, mode 0600.
#include <cstdint>
#include <system_error>

#include "platform/AudioFiles.h"
#include "platform/linux/audio/ExclusiveFile.h"

namespace linuxlayer {

class WavFile final : public platform::AudioFile {
public:
    static constexpr int sampleRate = 16000;

    static platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> create(const std::string& path);
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    platform::AudioFormat format() const override { return {sampleRate, 1}; }
    platform::Result<void, std::error_code> write(const float* samples, std::size_t frames) override;

private:
    explicit WavFile(int fd) : fd_(fd) {}
    // Writes the header for `dataBytes_`.
    platform::Result<void, std::error_code> writeHeader();

    FileDescriptor fd_;
    std::uint32_t dataBytes_ = 0;
    std::error_code failed_;         // of a write that failed: the data ends where it did
    std::vector<std::int16_t> pcm_;  // reused across writes
};

}  // namespace linuxlayer
