#pragma once
// What the floating indicator shows (IndicatorState), and the observable model its view draws
// from (IndicatorModel).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AccessRefusalText.h"

class IndicatorState {
public:
    // In declaration order; `notice` and `error` carry a text.
    enum class Kind {
        notice,
        error,
        hidden,
        listening,
        transcribing,
        postprocessing,
        success,
        successCopied,
        accessNeeded
    };

    static IndicatorState notice(std::string text) { return {Kind::notice, std::move(text)}; }
    static IndicatorState error(std::string text) { return {Kind::error, std::move(text)}; }
    static IndicatorState hidden() { return {Kind::hidden, {}}; }
    static IndicatorState listening() { return {Kind::listening, {}}; }
    static IndicatorState transcribing() { return {Kind::transcribing, {}}; }
    static IndicatorState postprocessing() { return {Kind::postprocessing, {}}; }
    static IndicatorState success() { return {Kind::success, {}}; }
    static IndicatorState successCopied() { return {Kind::successCopied, {}}; }
    static IndicatorState accessNeeded() { return {Kind::accessNeeded, {}}; }

    IndicatorState() = default;  // hidden

    Kind kind() const { return kind_; }
    // The text of `notice` and `error`; empty for every other case.
    const std::string& text() const { return text_; }
    // The two states with buttons take mouse clicks; all others let them through.
    bool takesClicks() const { return kind_ == Kind::error || kind_ == Kind::accessNeeded; }

    // Same case and, for `notice` and `error`, the same text.
    bool operator==(const IndicatorState&) const = default;

private:
    IndicatorState(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_ = Kind::hidden;
    std::string text_;
};

// Passive holder shared by the controller and the view. Every assignment to one of the eight
// observable members tells the observers, which redraw from the current values.
class IndicatorModel {
public:
    using ObserverId = std::uint64_t;

    const IndicatorState& state() const { return state_; }
    float level() const { return level_; }
    bool showText() const { return showText_; }
    double scale() const { return scale_; }
    const std::string& hotkeyTitle() const { return hotkeyTitle_; }
    bool showHotkeyHint() const { return showHotkeyHint_; }
    // The shortcut that pastes by hand where the user is, for the texts that ask them to.
    const std::string& pasteShortcut() const { return pasteShortcut_; }
    // Why the helper cannot paste by itself, for the texts of `accessNeeded`.
    const std::string& accessRefusal() const { return accessRefusal_; }

    void setState(IndicatorState state);
    void setLevel(float level);
    void setShowText(bool showText);
    void setScale(double scale);
    void setHotkeyTitle(std::string title);
    void setShowHotkeyHint(bool show);
    void setPasteShortcut(std::string shortcut);
    void setAccessRefusal(std::string why);

    // Called after each assignment, also when the value did not change.
    ObserverId observe(std::function<void()> observer);
    void unobserve(ObserverId id);

    // Plain fields, filled once by the owner; they notify nobody.
    std::function<void()> onOpenAccessHelp;
    std::function<void()> onDismiss;

private:
    void changed();

    IndicatorState state_;
    float level_ = 0;
    bool showText_ = true;
    double scale_ = 1.0;
    std::string hotkeyTitle_ = "Alt+Пробел";
    bool showHotkeyHint_ = true;
    std::string pasteShortcut_ = "Ctrl+V";
    std::string accessRefusal_ = kTypingAllowedAgainText;
    std::vector<std::pair<ObserverId, std::function<void()>>> observers_;
    ObserverId nextObserver_ = 1;
};
