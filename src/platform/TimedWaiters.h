#pragma once
// Callers waiting for one yes-or-no event, each with its own time limit: the event answers every
// waiter true, a limit that passes first answers its waiter false. Answers always arrive as posted
// work, never inside the call that caused them. Main thread only.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/RunLoop.h"

namespace platform {

class TimedWaiters {
public:
    explicit TimedWaiters(RunLoop& loop) : loop_(loop) {}
    ~TimedWaiters() {
        for (auto& waiter : waiters_) loop_.cancelTimer(waiter.timer);
    }
    TimedWaiters(const TimedWaiters&) = delete;
    TimedWaiters& operator=(const TimedWaiters&) = delete;

    void add(Duration limit, std::function<void(bool)> done) {
        const auto id = std::make_shared<TimerId>(0);
        *id = loop_.startTimer(limit, [this, id] {
            const auto expired =
                std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.timer == *id; });
            if (expired == waiters_.end()) return;
            auto expiredDone = std::move(expired->done);
            waiters_.erase(expired);
            expiredDone(false);
        });
        waiters_.push_back({std::move(done), *id});
    }

    // Answers now, without waiting, a caller who asks after the event.
    void answerAtOnce(std::function<void(bool)> done, bool answer) {
        loop_.post([done = std::move(done), answer] { done(answer); });
    }

    void answerAll(bool answer) {
        auto waiters = std::move(waiters_);
        waiters_.clear();
        for (auto& waiter : waiters) {
            loop_.cancelTimer(waiter.timer);
            answerAtOnce(std::move(waiter.done), answer);
        }
    }

private:
    struct Waiter {
        std::function<void(bool)> done;
        TimerId timer = 0;
    };

    RunLoop& loop_;
    std::vector<Waiter> waiters_;
};

}  // namespace platform
