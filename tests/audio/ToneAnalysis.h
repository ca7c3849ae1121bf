#pragma once
// Test tones and their measures, for checking a converter at 48 kHz stereo -> 16 kHz mono.
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "platform/AudioFiles.h"

namespace tones {

constexpr double inputRate = 48000;
constexpr double outputRate = 16000;

// Both channels alike.
inline std::vector<float> stereoSine(double hz, double seconds, float amplitude) {
    const auto frames = static_cast<std::size_t>(seconds * inputRate);
    std::vector<float> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / inputRate));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return samples;
}

// Through `converter` in blocks of `block` frames, as a capture hands them over, then drained.
inline std::vector<float> convert(platform::AudioConverter& converter, const std::vector<float>& stereo,
                                  std::size_t block = 4096) {
    std::vector<float> out;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t first = 0; first < frames; first += block) {
        converter.convert(stereo.data() + first * 2, std::min(block, frames - first), out);
    }
    converter.drain(out);
    return out;
}

// The middle of a converted tone, away from the filter's start and end.
inline std::vector<double> steady(const std::vector<float>& samples) {
    const auto skip = static_cast<std::ptrdiff_t>(0.1 * outputRate);
    if (samples.size() <= 2 * static_cast<std::size_t>(skip)) return {};
    return {samples.begin() + skip, samples.end() - skip};
}

inline double rms(const std::vector<double>& samples) {
    double sum = 0;
    for (double s : samples) sum += s * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

inline double decibels(double ratio) { return 20 * std::log10(ratio); }

// Output level of a tone against its input level, in dB.
inline double gain(platform::AudioConverter& converter, double hz) {
    const float amplitude = 0.5f;
    return decibels(rms(steady(convert(converter, stereoSine(hz, 2, amplitude)))) / (amplitude / std::sqrt(2.0)));
}

// The best-fitting sine at `hz` against everything else, in dB.
inline double snr(const std::vector<double>& samples, double hz) {
    double c = 0, s = 0, cc = 0, ss = 0, cs = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / outputRate;
        c += samples[i] * std::cos(w);
        s += samples[i] * std::sin(w);
        cc += std::cos(w) * std::cos(w);
        ss += std::sin(w) * std::sin(w);
        cs += std::cos(w) * std::sin(w);
    }
    const double det = cc * ss - cs * cs;
    const double a = (c * ss - s * cs) / det;
    const double b = (s * cc - c * cs) / det;
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / outputRate;
        const double fit = a * std::cos(w) + b * std::sin(w);
        signal += fit * fit;
        noise += (samples[i] - fit) * (samples[i] - fit);
    }
    return 10 * std::log10(signal / noise);
}

}  // namespace tones
