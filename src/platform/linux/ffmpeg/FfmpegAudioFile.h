#pragma once
// The recording on disk, written with libavformat and libavcodec as it is captured: AAC at
// 24 kHz and 64 kbit/s in an MPEG-4 file (ipod muxer). The file is
// created exclusively, never through a link, mode 0600, and libavformat writes to that descriptor
// only.
#include <system_error>

#include "platform/AudioFiles.h"
#include "platform/linux/audio/ExclusiveFile.h"
#include "platform/linux/ffmpeg/FfmpegHandles.h"

struct AVStream;

namespace linuxlayer {

class FfmpegAudioFile final : public platform::AudioFile {
public:
    static platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> create(const std::string& path);
    ~FfmpegAudioFile() override;
    FfmpegAudioFile(const FfmpegAudioFile&) = delete;
    FfmpegAudioFile& operator=(const FfmpegAudioFile&) = delete;

    platform::AudioFormat format() const override;
    platform::Result<void, std::error_code> write(const float* samples, std::size_t frames) override;

private:
    explicit FfmpegAudioFile(int fd) : fd_(fd) {}
    platform::Result<void, std::error_code> open(const std::string& path);
    // Encodes `count` samples from the front of pending_, or flushes the encoder with `last`.
    platform::Result<void, std::error_code> encode(std::size_t count, bool last);
    platform::Result<void, std::error_code> writePackets();
    // Keeps the AAC file's bit rate at the one asked for, from each packet's size and length.
    void steerBitRate(int bytes, std::int64_t samples);

    // Freed in the reverse order: the descriptor is closed last.
    FileDescriptor fd_;
    FfmpegOwned<AVIOContext> io_;
    FfmpegOwned<AVFormatContext> container_;
    FfmpegOwned<AVCodecContext> encoder_;
    AVStream* stream_ = nullptr;  // the container's
    FfmpegOwned<AVFrame> frame_;
    FfmpegOwned<AVPacket> packet_;
    bool headerWritten_ = false;
    std::vector<float> pending_;  // samples not yet handed to the encoder
    std::int64_t nextPts_ = 0;
    double nominalBitRate_ = 0;  // what the encoder is told
    double recentBitRate_ = 0;   // what it wrote over the last seconds
};

}  // namespace linuxlayer
