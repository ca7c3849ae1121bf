/*
 * Runs posted work and timers on the thread that drives the loop, against either a virtual or the
 * real clock. Posted work goes first, and it is drained again after each timer, so what a timer
 * posts runs before the next timer. One mutex guards the queue, the timers, the virtual time and
 * the stop flag. It is released before any callback runs, so callbacks may call back into the
 * loop.
 */
#include "platform/sim/SimRunLoop.h"

#include <algorithm>

namespace sim {

SimRunLoop::SimRunLoop(Time time) : time_(time) {}

void SimRunLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(work));
    }
    wake_.notify_one();
}

platform::TimerId SimRunLoop::startTimer(platform::Duration delay, std::function<void()> action) {
    // now() takes the same non-recursive mutex in virtual time, so it has to be called before the
    // lock. A negative delay counts as zero.
    const auto due = now() + std::max(delay, platform::Duration::zero());
    std::lock_guard lock(mutex_);
    const auto id = nextId_++;
    timers_.emplace(Key{due, id}, std::move(action));
    return id;
}

void SimRunLoop::cancelTimer(platform::TimerId id) {
    std::lock_guard lock(mutex_);
    // The map is ordered by due time first, so finding an id takes a full scan. An unknown or
    // already fired id changes nothing.
    std::erase_if(timers_, [id](const auto& entry) { return entry.first.id == id; });
}

platform::TimePoint SimRunLoop::now() const {
    if (time_ == Time::realTime) return platform::Clock::now();
    std::lock_guard lock(mutex_);
    return virtualNow_;
}

void SimRunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_one();
}

bool SimRunLoop::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

size_t SimRunLoop::pendingTimers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

bool SimRunLoop::runOnePosted() {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) return false;
        work = std::move(posted_.front());
        posted_.pop_front();
    }
    work();
    return true;
}

bool SimRunLoop::fireOneDueTimer(platform::TimePoint limit) {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        if (timers_.empty() || timers_.begin()->first.due > limit) return false;
        auto first = timers_.begin();
        // The clock steps to the timer's own due time before its action runs. With timers at 30
        // and 80 ms, advance(100 ms) from 0 shows them 30 and 80, then ends at 100.
        if (time_ == Time::virtualTime) virtualNow_ = std::max(virtualNow_, first->first.due);
        action = std::move(first->second);
        timers_.erase(first);
    }
    action();
    return true;
}

void SimRunLoop::runPending() {
    while (runOnePosted()) {
    }
}

void SimRunLoop::advance(platform::Duration span) {
    runPending();
    const auto target = now() + span;
    while (fireOneDueTimer(target)) runPending();
    std::lock_guard lock(mutex_);
    // An action may itself have advanced the clock past the target; it must not go back.
    virtualNow_ = std::max(virtualNow_, target);
}

void SimRunLoop::run() {
    for (;;) {
        runPending();
        while (fireOneDueTimer(now())) runPending();
        std::unique_lock lock(mutex_);
        if (stopped_) return;
        // Catches work posted between the drain above and taking the lock.
        if (!posted_.empty()) continue;
        if (timers_.empty()) {
            wake_.wait(lock, [this] { return stopped_ || !posted_.empty(); });
        } else {
            const auto due = timers_.begin()->first.due;
            wake_.wait_until(lock, due, [this] { return stopped_ || !posted_.empty(); });
        }
    }
}

}  // namespace sim
