#pragma once
// The recorder's connection to the sound server, on libpulse's threaded main loop. That loop's
// thread is the audio thread: stream callbacks run there, holding the loop's lock. Other threads
// take the lock (Lock) and wait for answers with a deadline, so a stuck server never hangs them.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>

#include "platform/linux/pulse/PulseHandles.h"

namespace linuxlayer {

class PulseLoop {
public:
    PulseLoop();
    ~PulseLoop();
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;

    class Lock {
    public:
        explicit Lock(PulseLoop& loop);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PulseLoop& loop_;
    };

    // With the lock held: the ready context, connecting (again) first when there is none.
    pa_context* contextLocked();
    // With the lock held: waits until `done` holds, woken by signal(); false at the deadline.
    bool waitLocked(const std::function<bool()>& done);
    // Wakes the waiters; from any callback on the loop thread.
    void signal();
    bool onLoopThread() const;

    // With the lock held: runs a query, which it takes over, and waits for its end. False when it
    // could not finish.
    bool completeLocked(pa_operation* operation);

    struct SourceInfo {
        std::string name;
        std::string description;
        std::uint32_t index = 0;
        pa_sample_spec spec{};
        pa_channel_map map{};
        bool monitor = false;
    };
    // With the lock held: the source of that name now, or the default input when `name` is empty.
    // While the server names no default input, the first source that is no monitor stands in.
    std::optional<SourceInfo> sourceLocked(const std::string& name);
    // With the lock held: every source in the server's order, monitors included.
    std::vector<SourceInfo> sourcesLocked();
    std::optional<std::string> defaultSourceLocked();
    // PipeWire's pulse server names the default "@DEFAULT_SOURCE@" while the one its session
    // manager chose is gone and no other is chosen yet, and has no source of that name.
    static bool isPlaceholder(std::string_view name) {
        return name.size() >= 2 && name.front() == '@' && name.back() == '@';
    }

    // Called on the loop thread for every subscribed event of the context.
    std::function<void(pa_subscription_event_type_t, std::uint32_t index)> onEvent;

    static constexpr std::chrono::seconds answerTimeout{3};

private:
    static void contextStateChanged(pa_context* context, void* self);
    static void contextEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self);

    // The context goes before its loop.
    PulseOwned<pa_threaded_mainloop> loop_;
    PulseOwned<pa_context> context_;
};

}  // namespace linuxlayer
