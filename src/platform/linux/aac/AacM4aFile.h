#pragma once
// The recording on disk as AAC at 24 kHz and 64 kbit/s in an MPEG-4 file, encoded as it is
// captured. The frames are written as they come; the index that makes them playable is written
// when the file is closed. The file is created exclusively, never through a link, mode 0600.
#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/AudioFiles.h"
#include "platform/linux/aac/AacEncoder.h"
#include "platform/linux/aac/M4aIndex.h"
#include "platform/linux/audio/ExclusiveFile.h"

namespace linuxlayer {

class AacM4aFile final : public platform::AudioFile {
public:
    static constexpr int sampleRate = 24000;
    static constexpr int bitRate = 64000;

    static platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> create(const std::string& path);
    ~AacM4aFile() override;
    AacM4aFile(const AacM4aFile&) = delete;
    AacM4aFile& operator=(const AacM4aFile&) = delete;

    platform::AudioFormat format() const override { return {sampleRate, 1}; }
    platform::Result<void, std::error_code> write(const float* samples, std::size_t frames) override;

private:
    AacM4aFile(int fd, std::unique_ptr<AacEncoder> encoder);
    platform::Result<void, std::error_code> start();
    // Encodes and writes one frame from the front of pending_.
    platform::Result<void, std::error_code> writeFrame();
    // The encoder's last frames, then the index and the media data's final size.
    void finish();

    FileDescriptor fd_;
    std::unique_ptr<AacEncoder> encoder_;
    M4aIndex index_;
    std::vector<std::int16_t> pending_;  // samples not yet encoded
    std::vector<std::uint8_t> frame_;    // reused across frames
    std::uint64_t samplesIn_ = 0;        // every sample given to write()
    std::error_code failed_;             // of a write that failed: the data ends with the last whole frame
};

}  // namespace linuxlayer
