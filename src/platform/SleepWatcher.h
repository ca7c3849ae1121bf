#pragma once
// The machine is about to sleep.
#include <functional>

namespace platform {

class SleepWatcher {
public:
    virtual ~SleepWatcher() = default;
    // `handler` runs on the main thread when sleep is near; the platform may hold the sleep off
    // until the handler has returned. Without a way to watch, nothing is ever called.
    virtual void onBeforeSleep(std::function<void()> handler) = 0;
};

}  // namespace platform
