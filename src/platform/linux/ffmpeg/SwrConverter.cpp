/*
 * Runs interleaved float audio through one SwrContext, which the converter owns from make() to its
 * destructor. convert() and drain() share run(), which appends to the caller's vector. The context
 * carries filter state between calls, so blocks must come in stream order, with drain() after the
 * last.
 */
#include "platform/linux/ffmpeg/SwrConverter.h"

#include <climits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace linuxlayer {

namespace {

SwrContext* configured(platform::AudioFormat from, platform::AudioFormat to, const char* engine) {
    AVChannelLayout in{};
    AVChannelLayout out{};
    av_channel_layout_default(&in, from.channels);
    av_channel_layout_default(&out, to.channels);
    SwrContext* context = nullptr;
    const int made = swr_alloc_set_opts2(&context, &out, AV_SAMPLE_FMT_FLT, static_cast<int>(to.sampleRate), &in,
                                         AV_SAMPLE_FMT_FLT, static_cast<int>(from.sampleRate), 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (made < 0 || !context) return nullptr;
    // Options count only if set before swr_init(). The limit of 1.0 scales the downmix weights to
    // sum to at most 1: stereo to mono takes half of each side, so 0.8 on both stays 0.8.
    if (av_opt_set(context, "resampler", engine, 0) < 0 || av_opt_set_double(context, "rematrix_maxval", 1.0, 0) < 0 ||
        swr_init(context) < 0) {
        // This also nulls the pointer, so the return below reports the failure.
        swr_free(&context);
    }
    return context;
}

}  // namespace

std::unique_ptr<platform::AudioConverter> SwrConverter::make(platform::AudioFormat from, platform::AudioFormat to) {
    // Written as !(rate >= 1) so that NaN is refused too; a rate such as 0.5 would become 0 in the
    // cast to int.
    if (from.channels < 1 || to.channels < 1 || !(from.sampleRate >= 1) || !(to.sampleRate >= 1)) return nullptr;
    // A build without soxr still converts, with swr's own filter.
    SwrContext* context = configured(from, to, "soxr");
    if (!context) context = configured(from, to, "swr");
    if (!context) return nullptr;
    return std::unique_ptr<platform::AudioConverter>(new SwrConverter(context));
}

SwrConverter::~SwrConverter() { swr_free(&context_); }

bool SwrConverter::run(const float* interleaved, std::size_t frames, std::vector<float>& out) {
    // The count is cast to int below; a larger block is refused before out is touched.
    if (frames > INT_MAX / 2) return false;
    const int room = swr_get_out_samples(context_, static_cast<int>(frames));
    if (room < 0) return false;
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(room));
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + before);
    const auto* source = reinterpret_cast<const std::uint8_t*>(interleaved);
    const int got = swr_convert(context_, &target, room, interleaved ? &source : nullptr, static_cast<int>(frames));
    out.resize(got < 0 ? before : before + static_cast<std::size_t>(got));
    return got >= 0;
}

bool SwrConverter::convert(const float* interleaved, std::size_t frames, std::vector<float>& out) {
    return run(interleaved, frames, out);
}

bool SwrConverter::drain(std::vector<float>& out) {
    // Without input, the resampler gives out what its filter still holds, over one or more calls.
    for (std::size_t before = out.size() + 1; out.size() != before;) {
        before = out.size();
        if (!run(nullptr, 0, out)) return false;
    }
    return true;
}

}  // namespace linuxlayer
