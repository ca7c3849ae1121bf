#pragma once
// The main thread's loop: posted work, one-shot timers and a monotonic clock.
// Everything that matters runs on the main thread; other threads only post() and read the clock.
#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

using Clock = std::chrono::steady_clock;
using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::time_point<Clock, Duration>;
using TimerId = std::uint64_t;

class RunLoop {
public:
    virtual ~RunLoop() = default;

    // Thread-safe. Work runs on the main thread, first in, first out.
    virtual void post(std::function<void()> work) = 0;

    // Main thread only. Fires once after `delay` unless cancelled; ids are never 0.
    virtual TimerId startTimer(Duration delay, std::function<void()> action) = 0;
    // Cancelling a fired, cancelled or unknown id is harmless.
    virtual void cancelTimer(TimerId id) = 0;

    // Thread-safe: the audio thread stamps the level it reports.
    virtual TimePoint now() const = 0;

    // Ends run() after the work already posted has run.
    virtual void stop() = 0;
};

}  // namespace platform
