#include "platform/linux/aac/AacM4aFile.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include <unistd.h>

#include "platform/linux/audio/Pcm16.h"
#include "platform/linux/audio/WriteAt.h"

namespace linuxlayer {

namespace {

constexpr auto frameSamples = static_cast<std::size_t>(AacEncoder::frameSamples);

bool outOfRoom(std::error_code error) {
    return error == std::errc::no_space_on_device || error == std::errc::file_too_large ||
           error == std::error_code(EDQUOT, std::generic_category());
}

}  // namespace

platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> AacM4aFile::create(const std::string& path) {
    // The encoder first: when it cannot be had, no file is left behind.
    auto encoder = AacEncoder::make(sampleRate, bitRate);
    if (!encoder) return platform::failure(encoder.reason());
    return createExclusively(
        path,
        [&encoder](int fd) { return std::unique_ptr<AacM4aFile>(new AacM4aFile(fd, std::move(encoder).value())); },
        [](AacM4aFile& file) { return file.start(); });
}

AacM4aFile::AacM4aFile(int fd, std::unique_ptr<AacEncoder> encoder)
    : fd_(fd),
      encoder_(std::move(encoder)),
      index_({sampleRate, AacEncoder::frameSamples, AacEncoder::primingSamples, encoder_->decoderConfig(), bitRate}) {}

platform::Result<void, std::error_code> AacM4aFile::start() {
    const auto head = index_.head();
    std::size_t done = 0;
    return writeAt(fd_.get(), head.data(), head.size(), 0, done);
}

AacM4aFile::~AacM4aFile() { finish(); }

platform::Result<void, std::error_code> AacM4aFile::write(const float* samples, std::size_t frames) {
    if (failed_) return platform::failure(failed_);
    std::transform(samples, samples + frames, std::back_inserter(pending_), pcm16);
    samplesIn_ += frames;
    while (pending_.size() >= frameSamples) {
        if (auto written = writeFrame(); !written) return written;
    }
    return {};
}

platform::Result<void, std::error_code> AacM4aFile::writeFrame() {
    const auto encoded = encoder_->encode(pending_.data(), frame_);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(frameSamples));
    if (!encoded) {
        failed_ = encoded.reason();
        return encoded;
    }
    const auto end = static_cast<off_t>(index_.dataEnd());
    std::size_t done = 0;
    auto written = writeAt(fd_.get(), frame_.data(), frame_.size(), end, done);
    if (!written) {
        // A torn frame is cut off: the data ends with the last whole one.
        failed_ = written.reason();
        (void)::ftruncate(fd_.get(), end);
        return written;
    }
    index_.addFrame(static_cast<std::uint32_t>(frame_.size()));
    return {};
}

void AacM4aFile::finish() {
    // Silence after the last sample, until the encoder, which lags its input, has given it all out.
    while (!failed_ && samplesIn_ > 0 && index_.frames() * frameSamples < samplesIn_ + AacEncoder::primingSamples) {
        pending_.resize(std::max(pending_.size(), frameSamples), 0);
        (void)writeFrame();
    }
    // Without its index the file plays nothing, so it is written even after a failed frame, for
    // the frames before it. On a full disk the last frames give up their room to it.
    for (;;) {
        const auto movie = index_.movie(samplesIn_);
        const auto end = static_cast<off_t>(index_.dataEnd());
        std::size_t done = 0;
        const auto written = writeAt(fd_.get(), movie.data(), movie.size(), end, done);
        if (written) break;
        if (!outOfRoom(written.reason()) || index_.frames() == 0) return;
        index_.dropLastFrames(movie.size());
        (void)::ftruncate(fd_.get(), static_cast<off_t>(index_.dataEnd()));
    }
    const auto head = index_.head();
    std::size_t done = 0;
    (void)writeAt(fd_.get(), head.data(), head.size(), 0, done);
}

}  // namespace linuxlayer
