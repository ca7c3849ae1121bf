/*
 * Turns blocks of interleaved float samples into mono at another rate, appending the result to the
 * caller's vector. A converter comes from make, which checks the formats and sets up the
 * resampler; convert and drain then both end in run, which loops over libsoxr. The filter keeps
 * samples from one call to the next, so blocks must come in stream order, with drain after the
 * last.
 */
#include "platform/linux/audio/SoxrConverter.h"

#include <cmath>

#include <soxr.h>

namespace linuxlayer {

void SoxrDelete::operator()(soxr* resampler) const { soxr_delete(resampler); }

std::unique_ptr<platform::AudioConverter> SoxrConverter::make(platform::AudioFormat from, platform::AudioFormat to) {
    // The rate tests are negated comparisons so that a NaN rate is refused too.
    if (from.channels < 1 || to.channels != 1 || !(from.sampleRate >= 1) || !(to.sampleRate >= 1)) return nullptr;
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    std::unique_ptr<soxr, SoxrDelete> resampler(
        soxr_create(from.sampleRate, to.sampleRate, 1, &error, &io, &quality, &runtime));
    if (error || !resampler) return nullptr;
    return std::unique_ptr<platform::AudioConverter>(
        new SoxrConverter(std::move(resampler), from.channels, to.sampleRate / from.sampleRate));
}

bool SoxrConverter::convert(const float* interleaved, std::size_t frames, std::vector<float>& out) {
    if (frames == 0) return true;
    if (!interleaved) return false;
    if (channels_ == 1) return run(interleaved, frames, out);
    mono_.resize(frames);
    const auto channels = static_cast<std::size_t>(channels_);
    const float scale = 1.0f / static_cast<float>(channels_);
    for (std::size_t i = 0; i < frames; ++i) {
        const float* frame = interleaved + i * channels;
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c) sum += frame[c];
        mono_[i] = sum * scale;
    }
    return run(mono_.data(), frames, out);
}

bool SoxrConverter::drain(std::vector<float>& out) { return run(nullptr, 0, out); }

bool SoxrConverter::run(const float* mono, std::size_t frames, std::vector<float>& out) {
    const std::size_t before = out.size();
    // Room for this input's share of output and a little more; the loop takes whatever remains.
    const auto room = static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio_)) + 64;
    std::size_t taken = 0;
    while (true) {
        const std::size_t at = out.size();
        // For 320 frames at a ratio of 0.5 that is 160 + 64 = 224 more samples; a drain, with no
        // frames, gets 64 a pass.
        out.resize(at + room);
        std::size_t used = 0;
        std::size_t made = 0;
        // Null input tells libsoxr that the stream has ended; otherwise each pass resumes after
        // the samples already taken.
        const soxr_error_t error = soxr_process(resampler_.get(), mono ? mono + taken : nullptr, frames - taken, &used,
                                                out.data() + at, room, &made);
        out.resize(at + made);
        if (error) {
            // Drops what earlier passes of this call appended, so a failure leaves the caller's
            // samples as they were.
            out.resize(before);
            return false;
        }
        taken += used;
        // Done once the input is in and the output had room to spare: the filter holds no more.
        if (taken >= frames && made < room) return true;
    }
}

}  // namespace linuxlayer
