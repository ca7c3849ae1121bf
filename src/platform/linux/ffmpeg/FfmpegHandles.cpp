/*
 * Frees each libav type with its own call, picked by overload on the pointer type.
 */
#include "platform/linux/ffmpeg/FfmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace linuxlayer {

void FfmpegFree::operator()(AVFormatContext* container) const { avformat_free_context(container); }

void FfmpegFree::operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }

void FfmpegFree::operator()(AVFrame* frame) const { av_frame_free(&frame); }

void FfmpegFree::operator()(AVPacket* packet) const { av_packet_free(&packet); }

void FfmpegFree::operator()(AVIOContext* io) const {
    // avio_context_free() leaves the buffer alone, and afterwards io->buffer is out of reach, so
    // the buffer goes first.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

void FfmpegFree::operator()(std::uint8_t* buffer) const { av_free(buffer); }

}  // namespace linuxlayer
