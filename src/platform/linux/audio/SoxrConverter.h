#pragma once
// Downmix and resampling with libsoxr at its high quality: flat to 7 kHz and alias-free at
// 48 -> 16 kHz. The channels are averaged before resampling, so a level measured after
// conversion matches the input's and the filter runs on one channel only.
#include <memory>

#include "platform/AudioFiles.h"

struct soxr;

namespace linuxlayer {

struct SoxrDelete {
    void operator()(soxr* resampler) const;
};

class SoxrConverter final : public platform::AudioConverter {
public:
    // Nothing for a format without channels or rate, or for more than one output channel.
    static std::unique_ptr<platform::AudioConverter> make(platform::AudioFormat from, platform::AudioFormat to);

    bool convert(const float* interleaved, std::size_t frames, std::vector<float>& out) override;
    bool drain(std::vector<float>& out) override;

private:
    SoxrConverter(std::unique_ptr<soxr, SoxrDelete> resampler, int channels, double ratio)
        : resampler_(std::move(resampler)), channels_(channels), ratio_(ratio) {}
    // Resamples `frames` mono samples, or with null `mono` gives out what the filter holds.
    bool run(const float* mono, std::size_t frames, std::vector<float>& out);

    std::unique_ptr<soxr, SoxrDelete> resampler_;
    const int channels_;
    const double ratio_;       // output rate over input rate
    std::vector<float> mono_;  // the downmix, reused across calls
};

}  // namespace linuxlayer
