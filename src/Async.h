#pragma once
// Coroutines on the main run loop, so that a sequence with waits reads top to bottom.
//
//   async::Detached run() { ...; co_await async::sleepFor(loop, 120ms); ... }
//
// A `Detached` coroutine starts at once and frees itself at its end. A `Task<T>` starts when it is
// awaited and hands its value to the awaiting coroutine. Waits resume on the main thread; a wait
// whose loop goes away before it ends takes the whole chain of coroutines with it, so nothing
// leaks and nothing runs against a dead loop. Every kind of wait also comes bound to an owner's
// lifetime: a sequence that an object runs never resumes once the object is gone.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/RunLoop.h"

namespace async {

// Every promise knows the outermost coroutine of its chain: the one to free when a wait is dropped.
struct PromiseBase {
    std::coroutine_handle<> root;
};

class Detached {
public:
    struct promise_type : PromiseBase {
        Detached get_return_object() {
            root = std::coroutine_handle<promise_type>::from_promise(*this);
            return {};
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
};

template <typename T>
class [[nodiscard]] Task {
public:
    struct promise_type : PromiseBase {
        std::optional<T> value;
        std::coroutine_handle<> continuation;
        std::weak_ptr<const void> owner;
        bool bound = false;

        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct ResumeAwaiting {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) noexcept {
                    promise_type& promise = done.promise();
                    if (!promise.bound || !promise.owner.expired()) return promise.continuation;
                    promise.root.destroy();  // this frame with the rest of the chain; nothing touches it after
                    return std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return ResumeAwaiting{};
        }
        void return_value(T result) { value = std::move(result); }
        void unhandled_exception() { std::terminate(); }
    };

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> awaiting) noexcept {
        handle_.promise().continuation = awaiting;
        handle_.promise().root = awaiting.promise().root;
        return handle_;
    }
    T await_resume() { return std::move(*handle_.promise().value); }

    // The same task, bound to the lifetime of `owner`: its end never resumes the awaiting
    // coroutine once the owner is gone, whatever the task's own waits are bound to.
    Task&& boundTo(const std::weak_ptr<const void>& owner) && {
        handle_.promise().owner = owner;
        handle_.promise().bound = true;
        return std::move(*this);
    }

private:
    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

// Resumes the suspended coroutine from the loop, after `delay` or (without one) with the next
// posted work. A wait bound to an owner never resumes once the owner is gone: it frees the chain.
class LoopResume {
public:
    LoopResume(platform::RunLoop& loop, std::optional<platform::Duration> delay, std::weak_ptr<const void> owner = {},
               bool bound = false)
        : loop_(loop), delay_(delay), owner_(std::move(owner)), bound_(bound) {}

    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> suspended) {
        schedule(suspended, suspended.promise().root);
    }
    void await_resume() const noexcept {}

private:
    void schedule(std::coroutine_handle<> suspended, std::coroutine_handle<> root);

    platform::RunLoop& loop_;
    std::optional<platform::Duration> delay_;
    std::weak_ptr<const void> owner_;
    bool bound_;
};

inline LoopResume sleepFor(platform::RunLoop& loop, platform::Duration delay) { return {loop, delay}; }
// Gives the loop back until the events queued now have run.
inline LoopResume nextTurn(platform::RunLoop& loop) { return {loop, std::nullopt}; }
// The same waits, bound to the lifetime of `owner`.
template <typename Owner>
LoopResume sleepFor(platform::RunLoop& loop, platform::Duration delay, const std::shared_ptr<Owner>& owner) {
    return {loop, delay, owner, true};
}
template <typename Owner>
LoopResume nextTurn(platform::RunLoop& loop, const std::shared_ptr<Owner>& owner) {
    return {loop, std::nullopt, owner, true};
}

// A value that a one-shot callback delivers later, awaited where the coroutine needs it:
//
//   async::OneShot<bool> receipt;
//   clipboard.whenTextFetched(3s, receipt.callback());
//   ...
//   const bool fetched = co_await std::move(receipt);
//
// The callback must be called on the main thread. A callback dropped without being called frees
// the chain that waits for it; so does a call once the owner of a bound one-shot is gone.
template <typename T>
class OneShot {
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiting;
        std::coroutine_handle<> root;  // owned while waiting: freed if nobody will ever call
        std::weak_ptr<const void> owner;
        bool bound = false;
        State() = default;
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State() {
            if (root) root.destroy();
        }
    };

public:
    OneShot() : state_(std::make_shared<State>()) {}
    // Bound to the lifetime of `owner`: the call never resumes the awaiting coroutine once the
    // owner is gone.
    explicit OneShot(const std::weak_ptr<const void>& owner) : OneShot() {
        state_->owner = owner;
        state_->bound = true;
    }

    // Call once; a later call is ignored.
    std::function<void(T)> callback() const {
        return [state = state_](T value) {
            if (state->value) return;
            state->value = std::move(value);
            if (!state->waiting) return;
            const auto waiting = std::exchange(state->waiting, {});
            const auto root = std::exchange(state->root, {});
            if (state->bound && state->owner.expired()) {
                root.destroy();
                return;
            }
            waiting.resume();
        };
    }

    bool await_ready() const noexcept { return state_->value.has_value(); }
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> suspended) {
        // From here only the callback keeps the state, and with it the waiting chain.
        const auto state = std::move(state_);
        state->waiting = suspended;
        state->root = suspended.promise().root;
        held_ = state.get();
    }
    T await_resume() { return std::move(*(state_ ? state_.get() : held_)->value); }

private:
    std::shared_ptr<State> state_;
    State* held_ = nullptr;  // the state while the callback keeps it alive for the resumption
};

}  // namespace async
