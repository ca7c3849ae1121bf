#pragma once
// Downmix and resampling with libswresample's soxr engine: flat to 7 kHz and alias-free at
// 48 -> 16 kHz, where swr's own filter droops and lets tones near 8 kHz alias back. The downmix
// gain stays at 1, so a level measured after conversion matches the input's.
#include <memory>

#include "platform/AudioFiles.h"

struct SwrContext;

namespace linuxlayer {

class SwrConverter final : public platform::AudioConverter {
public:
    // Nothing when libswresample cannot convert between the two formats.
    static std::unique_ptr<platform::AudioConverter> make(platform::AudioFormat from, platform::AudioFormat to);
    ~SwrConverter() override;

    bool convert(const float* interleaved, std::size_t frames, std::vector<float>& out) override;
    bool drain(std::vector<float>& out) override;

private:
    explicit SwrConverter(SwrContext* context) : context_(context) {}
    bool run(const float* interleaved, std::size_t frames, std::vector<float>& out);

    SwrContext* context_;
};

}  // namespace linuxlayer
