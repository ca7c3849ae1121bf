#include "platform/linux/ffmpeg/FfmpegAudioFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "platform/linux/audio/ExclusiveFile.h"

namespace linuxlayer {

namespace {

constexpr int ioBufferBytes = 32 * 1024;

// The AAC encoder's own rate control lets each frame spend up to half again its share of bits,
// and after a pause of digital silence it comes back at its finest scale: on speech with pauses
// its files run 15 to 25 % over the rate asked for. A slow loop around it lowers the nominal rate
// it is given until the bits written over the last seconds match the rate asked for; it never
// asks for more than that, so silence builds up no debt that speech then pays back.
constexpr double rateWindowSeconds = 3;
constexpr double rateLoopGain = 0.05;
constexpr double lowestNominalShare = 0.625;

// libavformat's errors carry errno values; its own codes have no errno and count as I/O errors.
platform::Failure<std::error_code> failed(int averror) {
    const int code = AVUNERROR(averror);
    return platform::failure(std::error_code(code > 0 && code < 4096 ? code : EIO, std::generic_category()));
}

platform::Failure<std::error_code> failed(std::errc error) { return platform::failure(std::make_error_code(error)); }

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int writeToFd(void* opaque, const std::uint8_t* bytes, int size) {
#else
int writeToFd(void* opaque, std::uint8_t* bytes, int size) {
#endif
    const int fd = static_cast<const FileDescriptor*>(opaque)->get();
    int done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, bytes + done, static_cast<std::size_t>(size - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return AVERROR(wrote < 0 ? errno : EIO);
        done += static_cast<int>(wrote);
    }
    return size;
}

std::int64_t seekFd(void* opaque, std::int64_t offset, int whence) {
    const int fd = static_cast<const FileDescriptor*>(opaque)->get();
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? info.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

constexpr int sampleRate = 24000;
constexpr std::int64_t bitRate = 64000;

}  // namespace

platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> FfmpegAudioFile::create(
    const std::string& path) {
    // Failures reach the user through the recorder; libav's own chatter would only clutter the log.
    av_log_set_level(AV_LOG_QUIET);
    return createExclusively(
        path, [](int fd) { return std::unique_ptr<FfmpegAudioFile>(new FfmpegAudioFile(fd)); },
        [&path](FfmpegAudioFile& file) { return file.open(path); });
}

platform::Result<void, std::error_code> FfmpegAudioFile::open(const std::string& path) {
    FfmpegOwned<std::uint8_t> buffer(static_cast<std::uint8_t*>(av_malloc(ioBufferBytes)));
    if (!buffer) return failed(std::errc::not_enough_memory);
    io_.reset(avio_alloc_context(buffer.get(), ioBufferBytes, 1, &fd_, nullptr, &writeToFd, &seekFd));
    if (!io_) return failed(std::errc::not_enough_memory);
    (void)buffer.release();  // the I/O context's now
    AVFormatContext* container = nullptr;
    if (avformat_alloc_output_context2(&container, nullptr, "ipod", nullptr) < 0) return failed(std::errc::io_error);
    container_.reset(container);
    container_->pb = io_.get();
    container_->url = av_strdup(path.c_str());  // the muxer checks the extension
    container_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return failed(std::errc::io_error);
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_) return failed(std::errc::io_error);
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder_->sample_rate = sampleRate;
    encoder_->time_base = AVRational{1, sampleRate};
    encoder_->bit_rate = bitRate;
    av_channel_layout_default(&encoder_->ch_layout, 1);
    if (container_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The fast coder: measured on speech (bench/audio/audio_conversion), it costs a fifth of the
    // default two-loop coder's CPU (about 0.5 % of a core against 2.8 %) at the same bit rate.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "aac_coder", "fast", 0);
    const int opened = avcodec_open2(encoder_.get(), codec, &options);
    av_dict_free(&options);
    if (opened < 0) return failed(opened);
    nominalBitRate_ = recentBitRate_ = double(bitRate);

    if (!(stream_ = avformat_new_stream(container_.get(), nullptr))) return failed(std::errc::not_enough_memory);
    stream_->time_base = encoder_->time_base;
    if (avcodec_parameters_from_context(stream_->codecpar, encoder_.get()) < 0) return failed(std::errc::io_error);
    frame_.reset(av_frame_alloc());
    if (frame_) packet_.reset(av_packet_alloc());
    if (!frame_ || !packet_) return failed(std::errc::not_enough_memory);
    if (const int written = avformat_write_header(container_.get(), nullptr); written < 0) return failed(written);
    headerWritten_ = true;
    avio_flush(io_.get());
    if (io_->error < 0) return failed(io_->error);
    return {};
}

FfmpegAudioFile::~FfmpegAudioFile() {
    if (headerWritten_) {
        if (!pending_.empty()) (void)encode(pending_.size(), false);
        (void)encode(0, true);
        av_write_trailer(container_.get());
        avio_flush(io_.get());
    }
}

platform::AudioFormat FfmpegAudioFile::format() const { return {static_cast<double>(encoder_->sample_rate), 1}; }

platform::Result<void, std::error_code> FfmpegAudioFile::write(const float* samples, std::size_t frames) {
    pending_.insert(pending_.end(), samples, samples + frames);
    // AAC takes whole frames of frame_size samples.
    const auto whole = static_cast<std::size_t>(encoder_->frame_size);
    platform::Result<void, std::error_code> encoded;
    while (encoded && whole > 0 && pending_.size() >= whole) encoded = encode(whole, false);
    avio_flush(io_.get());
    if (encoded && io_->error < 0) return failed(io_->error);
    return encoded;
}

platform::Result<void, std::error_code> FfmpegAudioFile::encode(std::size_t count, bool last) {
    int sent = 0;
    if (last) {
        sent = avcodec_send_frame(encoder_.get(), nullptr);
    } else {
        av_frame_unref(frame_.get());
        frame_->format = encoder_->sample_fmt;
        frame_->sample_rate = encoder_->sample_rate;
        frame_->nb_samples = static_cast<int>(count);
        if (av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout) < 0 ||
            av_frame_get_buffer(frame_.get(), 0) < 0) {
            return failed(std::errc::not_enough_memory);
        }
        std::copy_n(pending_.begin(), count, reinterpret_cast<float*>(frame_->data[0]));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
        frame_->pts = nextPts_;
        nextPts_ += static_cast<std::int64_t>(count);
        sent = avcodec_send_frame(encoder_.get(), frame_.get());
    }
    if (sent < 0) return failed(sent);
    return writePackets();
}

void FfmpegAudioFile::steerBitRate(int bytes, std::int64_t samples) {
    if (samples <= 0) samples = encoder_->frame_size;
    const double seconds = static_cast<double>(samples) / encoder_->sample_rate;
    const double kept = std::exp(-seconds / rateWindowSeconds);
    recentBitRate_ = recentBitRate_ * kept + (bytes * 8.0 / seconds) * (1 - kept);
    nominalBitRate_ *= std::pow(double(bitRate) / std::max(recentBitRate_, 1.0), rateLoopGain);
    nominalBitRate_ = std::clamp(nominalBitRate_, double(bitRate) * lowestNominalShare, double(bitRate));
    // The native encoder reads the rate anew for every frame.
    encoder_->bit_rate = std::llround(nominalBitRate_);
}

platform::Result<void, std::error_code> FfmpegAudioFile::writePackets() {
    while (true) {
        const int received = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
        if (received < 0) return failed(received);
        steerBitRate(packet_->size, packet_->duration);
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        const int written = av_write_frame(container_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (written < 0) return failed(written);
    }
}

}  // namespace linuxlayer
