#pragma once
// Coroutines on the main run loop, so that a sequence with waits reads top to bottom.
//
//   async::Detached run() { ...; co_await async::sleepFor(loop, 120ms); ... }
//
// A `Detached` coroutine starts at once and frees itself at its end. A `Task<T>` starts when it is
// awaited and hands its value to the awaiting coroutine. Waits resume on the main thread; a wait
// whose loop goes away before it ends takes the whole chain of coroutines with it, so nothing
// leaks and nothing runs against a dead loop.
#include <coroutine>
#include <exception>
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

        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct ResumeAwaiting {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) noexcept {
                    return done.promise().continuation;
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

private:
    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

// Resumes the suspended coroutine from the loop, after `delay` or (without one) with the next
// posted work.
class LoopResume {
public:
    LoopResume(platform::RunLoop& loop, std::optional<platform::Duration> delay) : loop_(loop), delay_(delay) {}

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
};

inline LoopResume sleepFor(platform::RunLoop& loop, platform::Duration delay) { return {loop, delay}; }
// Gives the loop back until the events queued now have run.
inline LoopResume nextTurn(platform::RunLoop& loop) { return {loop, std::nullopt}; }

}  // namespace async
