#include "Async.h"

namespace async {

namespace {

// Owns the chain while the loop holds the wait: dropping the wait unfired frees the chain.
struct PendingResume {
    std::coroutine_handle<> suspended;
    std::coroutine_handle<> root;
    std::weak_ptr<const void> owner;
    bool bound;

    PendingResume(std::coroutine_handle<> s, std::coroutine_handle<> r, std::weak_ptr<const void> o, bool b)
        : suspended(s), root(r), owner(std::move(o)), bound(b) {}
    PendingResume(const PendingResume&) = delete;
    PendingResume& operator=(const PendingResume&) = delete;
    ~PendingResume() {
        if (root) root.destroy();
    }
    void fire() {
        if (bound && owner.expired()) return;  // the destructor frees the chain
        root = {};
        suspended.resume();
    }
};

}  // namespace

void LoopResume::schedule(std::coroutine_handle<> suspended, std::coroutine_handle<> root) {
    auto pending = std::make_shared<PendingResume>(suspended, root, owner_, bound_);
    auto fire = [pending] { pending->fire(); };
    if (delay_) {
        loop_.startTimer(*delay_, std::move(fire));
    } else {
        loop_.post(std::move(fire));
    }
}

}  // namespace async
