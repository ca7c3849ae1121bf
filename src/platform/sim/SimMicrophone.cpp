/*
 * Picks a source for each stream it opens, then pushes given or generated samples into that
 * stream's callbacks. A stream registers itself in open_ when constructed, and deliveries, route
 * changes and the stream queries all go through that pointer. The signal generators build their
 * samples in the open stream's format and hand them to deliver, so a stream must be opened and
 * started before anything arrives.
 */
#include "platform/sim/SimMicrophone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace sim {

class SimMicrophone::Stream final : public platform::CaptureStream {
public:
    // The newest stream takes over open_, so an older one that is still alive gets no more
    // deliveries.
    Stream(SimMicrophone& mic, std::string from, platform::AudioFormat format, platform::CaptureCallbacks handlers)
        : mic_(mic), source(std::move(from)), format_(format), callbacks(std::move(handlers)) {
        mic_.open_ = this;
    }
    ~Stream() override {
        // A newer stream may hold open_ by now; clearing it then would cut that one off.
        if (mic_.open_ == this) mic_.open_ = nullptr;
    }
    platform::AudioFormat format() const override { return format_; }
    platform::Result<void, platform::CaptureRefusal> start() override {
        if (mic_.startFailure) return platform::failure(*mic_.startFailure);
        started = true;
        return {};
    }

    SimMicrophone& mic_;
    std::string source;
    platform::AudioFormat format_;
    platform::CaptureCallbacks callbacks;
    bool started = false;
};

SimMicrophone::SimMicrophone(SimAudioDevices& devices) : devices_(devices) {}

// An empty, absent or refusing uid falls back to the default source, then to the first in the
// list. A refusal is also logged. The result is nullopt just when the list is empty.
std::optional<std::string> SimMicrophone::resolve(const std::string& uid) {
    if (!uid.empty() && devices_.sourceExists(uid)) {
        const auto refusal = refusing.find(uid);
        if (refusal == refusing.end()) return uid;
        systemLog.push_back(platform::sourceRejectedLine(refusal->second));
    }
    if (devices_.list.empty()) return std::nullopt;
    return devices_.sourceExists(defaultSource) ? defaultSource : devices_.list.front().uid;
}

std::unique_ptr<platform::CaptureStream> SimMicrophone::open(const std::string& uid, std::size_t fragmentFrames,
                                                             platform::CaptureCallbacks callbacks) {
    const auto source = resolve(uid);
    if (!source) return nullptr;
    // resolve returns only uids that are in the list, so the search finds an entry.
    const auto info =
        std::find_if(devices_.list.begin(), devices_.list.end(), [&](const auto& s) { return s.uid == *source; });
    const auto rate = sampleRates.find(*source);
    const platform::AudioFormat format{rate == sampleRates.end() ? 48000.0 : rate->second, info->inputChannels};
    ++streamsOpened;
    lastFragmentFrames = fragmentFrames;
    return std::make_unique<Stream>(*this, *source, format, std::move(callbacks));
}

bool SimMicrophone::streaming() const { return open_ && open_->started; }

std::string SimMicrophone::streamSource() const { return open_ ? open_->source : std::string(); }

platform::AudioFormat SimMicrophone::streamFormat() const { return open_ ? open_->format_ : platform::AudioFormat{}; }

// Cuts by frames, not samples: 10000 stereo frames with a bufferFrames of 4096 arrive as 4096,
// 4096 and 1808. Samples short of a whole last frame are dropped. A bufferFrames of 0 returns at
// once, as the loop would never advance.
void SimMicrophone::deliver(const std::vector<float>& interleaved, std::size_t bufferFrames) {
    if (!streaming() || bufferFrames == 0) return;
    const auto channels = static_cast<std::size_t>(std::max(open_->format_.channels, 1));
    const std::size_t total = interleaved.size() / channels;
    // Streaming is checked again before each buffer because a callback may close the stream or
    // unplug its source.
    for (std::size_t first = 0; first < total && streaming(); first += bufferFrames) {
        const std::size_t count = std::min(bufferFrames, total - first);
        open_->callbacks.frames(interleaved.data() + first * channels, count);
    }
}

// Calls signal once per frame in rising time, an order speech needs for its running noise state;
// 0.5 s at 48000 Hz makes 24000 calls.
std::vector<float> SimMicrophone::frames(double seconds, const std::function<float(double)>& signal) const {
    const auto format = streamFormat();
    const auto channels = static_cast<std::size_t>(std::max(format.channels, 1));
    const auto count = static_cast<std::size_t>(std::llround(seconds * format.sampleRate));
    std::vector<float> samples(count * channels);
    for (std::size_t i = 0; i < count; ++i) {
        const float value = signal(static_cast<double>(i) / format.sampleRate);
        std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(i * channels), channels, value);
    }
    return samples;
}

void SimMicrophone::tone(double hz, float amplitude, double seconds, std::size_t bufferFrames) {
    deliver(frames(seconds,
                   [&](double t) { return amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * t)); }),
            bufferFrames);
}

void SimMicrophone::speech(float amplitude, double seconds, std::size_t bufferFrames) {
    // The fixed start value makes each call repeat the same noise.
    std::uint32_t noise = 12345;
    deliver(frames(seconds,
                   [&](double t) {
                       noise = noise * 1664525u + 1013904223u;
                       // The upper 24 bits over 2^24 give 0 to just under 1, stretched to -1 to
                       // just under 1.
                       const double white = static_cast<double>(noise >> 8) / double(1u << 24) * 2 - 1;
                       // Negative half-waves become 0, so each 250 ms period has 125 ms of noise
                       // and 125 ms of silence.
                       const double syllable = std::max(0.0, std::sin(2 * std::numbers::pi * 4 * t));
                       return static_cast<float>(amplitude * syllable * white);
                   }),
            bufferFrames);
}

void SimMicrophone::silence(double seconds, std::size_t bufferFrames) {
    deliver(frames(seconds, [](double) { return 0.0f; }), bufferFrames);
}

void SimMicrophone::changeRoute(platform::RouteChange change) {
    if (open_) open_->callbacks.routeChanged(change);
}

void SimMicrophone::unplug(const std::string& uid) {
    // Erased first, so that resolve cannot choose the same source as the fallback.
    std::erase_if(devices_.list, [&](const auto& s) { return s.uid == uid; });
    if (!open_ || open_->source != uid) return;
    if (const auto fallback = resolve("")) {
        open_->source = *fallback;
        open_->callbacks.routeChanged(platform::RouteChange::moved);
    } else {
        // Cleared before the callback, so that streaming() is already false inside it.
        open_->started = false;
        open_->callbacks.routeChanged(platform::RouteChange::failed);
    }
}

}  // namespace sim
