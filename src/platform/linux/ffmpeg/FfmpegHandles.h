#pragma once
// What libavformat and libavcodec allocate for us, freed by its owner with the matching call. An
// I/O context goes with its buffer, which libavformat may have replaced meanwhile.
#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;

namespace linuxlayer {

struct FfmpegFree {
    void operator()(AVFormatContext* container) const;
    void operator()(AVCodecContext* codec) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVPacket* packet) const;
    void operator()(AVIOContext* io) const;
    void operator()(std::uint8_t* buffer) const;  // av_malloc's
};

template <typename T>
using FfmpegOwned = std::unique_ptr<T, FfmpegFree>;

}  // namespace linuxlayer
