#pragma once
// What a port operation answers where its failure has a reason the caller acts on or tells the
// user: its value, or that reason (a hotkey's registration, the start of a capture, an audio file's
// creation and writes). The reason's type belongs to the operation: a refusal kind where the caller
// acts on the kind, std::error_code where the system's error is all there is. An operation whose
// failure tells nothing beyond that it failed answers false or no value instead (the clipboard, the
// focus, music players, the output's mute, the journal), and a service the desktop lacks says why
// through a query of its own (AccessibilityTrust::refusal, HotkeyService::unavailableText, the
// desktop report). No port fails by exception.
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

template <typename E>
struct Failure {
    E reason;
};

template <typename E>
Failure<std::decay_t<E>> failure(E&& reason) {
    return {std::forward<E>(reason)};
}

template <typename T, typename E>
class [[nodiscard]] Result {
public:
    // Never hides copy or move: a Result is no T. (clang-tidy 14 reads no requires-clause.)
    template <typename U>
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload)
    Result(U&& value) requires std::is_constructible_v<T, U&&>
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <typename F>
    Result(Failure<F> failed) requires std::is_constructible_v<E, F&&>
        : state_(std::in_place_index<1>, std::move(failed.reason)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& value() const& { return std::get<0>(state_); }
    // Only when not ok().
    const E& reason() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <typename F>
    Result(Failure<F> failed) requires std::is_constructible_v<E, F&&> : reason_(std::move(failed.reason)) {}

    bool ok() const { return !reason_; }
    explicit operator bool() const { return ok(); }
    // Only when not ok().
    const E& reason() const { return *reason_; }

private:
    std::optional<E> reason_;
};

}  // namespace platform
