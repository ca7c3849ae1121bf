#pragma once
// The floating indicator's controller: sizes, places, shows and hides its panel, drawing what
// IndicatorView makes of the model.
#include <memory>
#include <optional>
#include <utility>

#include "IndicatorModel.h"
#include "platform/Desktop.h"
#include "platform/Geometry.h"
#include "platform/IndicatorPanel.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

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
    // Where a panel of `size` goes on a screen whose visible frame is `vf`: centred, its bottom
    // edge 120 above the frame's, though never less than 8 from the frame's top.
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
    platform::InputInjection& injection_;
    platform::IndicatorPanel& panel_;
    IndicatorModel model_;
    bool panelCreated_ = false;
    platform::Rect frame_{};
    std::optional<platform::TimerId> hideTimer_;
    // The last scale that had to be changed, and what it became.
    std::optional<std::pair<double, double>> loggedClamp_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
