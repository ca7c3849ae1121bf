#include "platform/linux/pulse/AlertTones.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace linuxlayer::tones {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr double peak = 0.5 * 32767;  // well below full scale: these sit under the user's audio

// `wave(t, phase)` gives the sample at time t (seconds) for a running phase (radians) that
// advances by `frequency(t)`, so sweeps stay continuous. A 3 ms fade-in avoids a click.
std::vector<std::int16_t> render(double seconds, const std::function<double(double)>& frequency,
                                 const std::function<double(double, double)>& wave) {
    const auto count = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> out(count);
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fadeIn = std::min(1.0, t / 0.003);
        out[i] = static_cast<std::int16_t>(std::lround(peak * fadeIn * wave(t, phase)));
        phase += twoPi * frequency(t) / rate;  // unwrapped: partials above the fundamental stay continuous
    }
    return out;
}

}  // namespace

std::vector<std::int16_t> started() {
    return render(
        0.12, [](double) { return 2637.0; },
        [](double t, double phase) {
            return std::exp(-t / 0.025) * (0.8 * std::sin(phase) + 0.2 * std::sin(2.76 * phase));
        });
}

std::vector<std::int16_t> stopped() {
    return render(
        0.09, [](double t) { return 180.0 + 520.0 * std::exp(-t / 0.015); },
        [](double t, double phase) { return std::exp(-t / 0.02) * std::sin(phase); });
}

std::vector<std::int16_t> failed() {
    return render(
        0.35, [](double) { return 98.0; },
        [](double t, double phase) {
            // Odd harmonics give the buzz; the slow decay and the late fade keep it soft.
            const double buzz =
                std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5 + std::sin(7 * phase) / 7;
            const double fadeOut = std::min(1.0, (0.35 - t) / 0.05);
            return 0.75 * std::exp(-t / 0.25) * fadeOut * buzz;
        });
}

}  // namespace linuxlayer::tones
