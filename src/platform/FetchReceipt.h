#pragma once
// Whether the text a clipboard holds for us has been read, for those who wait to know: each waiter
// has its own time limit. The read answers every waiter true; a limit that passes first, or other
// content replacing ours, answers false. Answers always arrive as posted work, never inside the
// call that caused them. Main thread only.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/RunLoop.h"

namespace platform {

class FetchReceipt {
public:
    explicit FetchReceipt(RunLoop& loop) : loop_(loop) {}
    ~FetchReceipt() {
        for (auto& waiter : waiters_) loop_.cancelTimer(waiter.timer);
    }
    FetchReceipt(const FetchReceipt&) = delete;
    FetchReceipt& operator=(const FetchReceipt&) = delete;

    // New content on the clipboard: our text, or anybody else's.
    void replaced(bool byOurText) {
        holdingOurText_ = byOurText;
        fetched_ = false;
        answerAll(false);  // a text replaced before it was read will never be
    }
    // Another program's content has replaced ours: nobody will read ours any more, though a read
    // that came first still counts.
    void lost() {
        holdingOurText_ = false;
        answerAll(false);
    }
    // The target has read our text.
    void fetched() {
        if (!awaitsFetch()) return;
        fetched_ = true;
        answerAll(true);
    }
    bool holdsOurText() const { return holdingOurText_; }
    bool awaitsFetch() const { return holdingOurText_ && !fetched_; }

    // Answers at once when our text has been read or is not there to read.

    void whenFetched(Duration limit, std::function<void(bool fetched)> done) {
        if (!awaitsFetch()) {
            answerAtOnce(std::move(done), fetched_);
            return;
        }
        add(limit, std::move(done));
    }

private:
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

    struct Waiter {
        std::function<void(bool)> done;
        TimerId timer = 0;
    };

    RunLoop& loop_;
    bool holdingOurText_ = false;  // the content is what the clipboard's writeText() put there
    bool fetched_ = false;
    std::vector<Waiter> waiters_;
};

}  // namespace platform
