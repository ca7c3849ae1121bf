#pragma once
// The floating indicator: what it shows (IndicatorState), the observable model its view draws
// from (IndicatorModel), and the controller that sizes, places, shows and hides its panel.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Geometry.h"
#include "platform/IndicatorPanel.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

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
    platform::TrustRefusal accessRefusal() const { return accessRefusal_; }

    void setState(IndicatorState state);
    void setLevel(float level);
    void setShowText(bool showText);
    void setScale(double scale);
    void setHotkeyTitle(std::string title);
    void setShowHotkeyHint(bool show);
    void setPasteShortcut(std::string shortcut);
    void setAccessRefusal(platform::TrustRefusal refusal);

    // Called after each assignment, also when the value did not change.
    ObserverId observe(std::function<void()> observer);
    void unobserve(ObserverId id);

    // Plain fields, filled once by the owner; they notify nobody.
    std::function<void()> onCopy;
    std::function<void()> onShowHistory;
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
    platform::TrustRefusal accessRefusal_ = platform::TrustRefusal::none;
    std::vector<std::pair<ObserverId, std::function<void()>>> observers_;
    ObserverId nextObserver_ = 1;
};

// Owns the floating panel. Geometry in bottom-left screen coordinates (y up).
class IndicatorController {
public:
    explicit IndicatorController(platform::Desktop& desktop);
    ~IndicatorController();
    IndicatorController(const IndicatorController&) = delete;
    IndicatorController& operator=(const IndicatorController&) = delete;

    // Copied into the model at every show; changing them takes effect at the next show. The
    // scale is taken within what the screen can show (drawableScale).
    bool showText = true;
    double scale = 1.0;

    IndicatorModel& model() { return model_; }

    // Sets the state and brings the panel up on `screen`, else the main screen, else the first.
    // `accessNeeded` also takes the desktop's reason for it, as it is now.
    void show(const IndicatorState& state, const std::optional<platform::Screen>& screen = std::nullopt);
    // Sets the state and resizes the panel in place; never brings a hidden panel up.
    void update(const IndicatorState& state);
    // Hides at once when `seconds` <= 0, else after that long. Each of the three operations
    // cancels the pending auto-hide first, so at most one is ever pending.
    void hide(double seconds);

    // The panel size of `state` at `scale`.
    static platform::Size panelSize(const IndicatorState& state, double scale);
    // Bottom-centre placement of a panel of `size` on a screen whose visible frame is `vf`.
    static platform::Point placement(const platform::Rect& vf, platform::Size size);

private:
    // `requested` kept between a fixed floor and ceiling and, on a screen, no larger than lets
    // the largest panel fit its visible frame, though never below 1, the default. Not a number
    // gives 1.
    static double drawableScale(double requested, const std::optional<platform::Screen>& screen);
    void cancelHide();
    // Logs a scale that had to be changed, once until it or what it became changes.
    void noteClamp(double requested, double drawn);
    void setState(const IndicatorState& state);
    void render();
    std::optional<platform::Screen> screenFor(platform::Point point) const;
    std::optional<platform::Screen> fallbackScreen() const;

    platform::RunLoop& loop_;
    platform::Workspace& workspace_;
    platform::AccessibilityTrust& trust_;
    platform::IndicatorPanel& panel_;
    IndicatorModel model_;
    bool panelCreated_ = false;
    platform::Rect frame_{};
    std::optional<platform::TimerId> hideTimer_;
    // The last scale that had to be changed, and what it became.
    std::optional<std::pair<double, double>> loggedClamp_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
