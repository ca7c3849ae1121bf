#pragma once
// The main loop of the simulated desktop. In virtual time (tests) the clock moves only when a test
// advances it, so a 14 s wait takes microseconds; in real time (the sim helper executable) it
// follows the steady clock and run() blocks like a real loop.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/RunLoop.h"

namespace sim {

class SimRunLoop final : public platform::RunLoop {
public:
    enum class Time { virtualTime, realTime };
    explicit SimRunLoop(Time time = Time::virtualTime);

    void post(std::function<void()> work) override;
    platform::TimerId startTimer(platform::Duration delay, std::function<void()> action) override;
    void cancelTimer(platform::TimerId id) override;
    platform::TimePoint now() const override;
    void stop() override;

    // Virtual time: runs posted work until none is left, without moving the clock.
    void runPending();
    // Virtual time: moves the clock forward by `span`, firing every timer due on the way, in order.
    void advance(platform::Duration span);
    // Real time: runs until stop().
    void run();

    bool stopped() const;
    size_t pendingTimers() const;

private:
    bool runOnePosted();
    bool fireOneDueTimer(platform::TimePoint limit);

    const Time time_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posted_;
    struct Key {
        platform::TimePoint due;
        platform::TimerId id;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : id < o.id; }
    };
    std::map<Key, std::function<void()>> timers_;
    platform::TimePoint virtualNow_{};
    platform::TimerId nextId_ = 1;
    bool stopped_ = false;
};

}  // namespace sim
