/*
 * Drives one floating panel from one model: show() and update() put a state into the model, size
 * the panel for it and choose its place, and hide() sets the hidden state at once or by timer.
 * Drawing goes through render(), which the model's observer also calls. panelCreated_ keeps the
 * panel undrawn until the first show(). frame_ remembers the last placement: update() finds the
 * screen again from it, and both take their origin from it when no screen is known.
 */
#include "IndicatorWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "AccessRefusalText.h"
#include "IndicatorView.h"
#include "Log.h"

namespace {

// Below half size the texts can no longer be read; eight times is far past any size one reads
// from across a room, and bounds the panel where no screen is known.
constexpr double minScale = 0.5;
constexpr double maxScale = 8.0;

}  // namespace

IndicatorController::IndicatorController(platform::Desktop& desktop)
    : loop_(desktop.loop),
      workspace_(desktop.workspace),
      injection_(desktop.injection),
      panel_(desktop.indicatorPanel) {
    // update() never calls render() itself, so its redraw rests on this observer.
    model_.observe([this] { render(); });
    // The panel belongs to the desktop and can outlive the controller, so the token is checked
    // before `this` is touched. alive_ is declared last and therefore destroyed first.
    panel_.onButton([this, alive = std::weak_ptr<const bool>(alive_)](platform::IndicatorButton button) {
        if (!alive.lock()) return;
        // Looked up at each click, so a callback assigned after construction still works.
        const auto& callback =
            button == platform::IndicatorButton::dismiss ? model_.onDismiss : model_.onOpenAccessHelp;
        if (callback) callback();
    });
}

IndicatorController::~IndicatorController() { cancelHide(); }

platform::Size IndicatorController::panelSize(const IndicatorState& state, double scale) {
    platform::Size base{280, 72};
    switch (state.kind()) {
        case IndicatorState::Kind::notice: base = {340, 72}; break;
        case IndicatorState::Kind::error: base = {480, 120}; break;
        case IndicatorState::Kind::accessNeeded: base = {540, 148}; break;
        default: break;
    }
    return {base.width * scale, base.height * scale};
}

platform::Point IndicatorController::placement(const platform::Rect& vf, platform::Size size) {
    // The right-hand limit is applied last, so it wins on a screen narrower than the panel + 16.
    double x = std::max(vf.midX() - size.width / 2, vf.minX() + 8);
    x = std::min(x, vf.maxX() - size.width - 8);
    const double y = std::max(vf.maxY() - 120 - size.height, vf.minY() + 8);
    return {x, y};
}

double IndicatorController::drawableScale(double requested, const std::optional<platform::Screen>& screen) {
    // std::clamp would hand a NaN straight back, and every size computed from it would be NaN too.
    if (std::isnan(requested)) return 1.0;
    double ceiling = maxScale;
    if (screen) {
        // The panel of accessNeeded is the largest of all states.
        const platform::Size largest = panelSize(IndicatorState::accessNeeded(), 1.0);
        const double fits =
            std::min(screen->visibleFrame.width / largest.width, screen->visibleFrame.height / largest.height);
        // On 1920 by 1080 the ceiling is min(1920 / 540, 1080 / 148), about 3.56. The lower bound
        // of 1 also keeps it above minScale, as std::clamp needs ordered bounds below.
        ceiling = std::clamp(fits, 1.0, maxScale);
    }
    return std::clamp(requested, minScale, ceiling);
}

void IndicatorController::show(const IndicatorState& state, const std::optional<platform::Screen>& screen) {
    cancelHide();
    const auto target = screen ? screen : fallbackScreen();
    const double drawn = drawableScale(scale, target);
    noteClamp(scale, drawn);

    model_.setShowText(showText);
    // Must precede panelSize(), which reads the limited scale back from the model.
    model_.setScale(drawn);
    setState(state);

    const platform::Size size = panelSize(state, model_.scale());
    // Set only after the model is filled, so the first show draws once, in the render() below,
    // with the frame already in place.
    panelCreated_ = true;
    panel_.setClickThrough(!state.takesClicks());

    // Without a screen the left and bottom edges stay where the last one put them.
    const platform::Point origin =
        target ? placement(target->visibleFrame, size) : platform::Point{frame_.minX(), frame_.maxY() - size.height};
    frame_ = {origin.x, origin.y, size.width, size.height};
    panel_.setFrame(frame_);
    render();
    if (target) panel_.show();
}

void IndicatorController::noteClamp(double requested, double drawn) {
    // NaN differs from itself, so without the second test a NaN scale would be logged at every
    // show.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(requested, drawn)) {
        // Forgetting the last clamp lets the same one be logged again if it returns after a scale
        // that fitted.
        loggedClamp_.reset();
        return;
    }
    if (loggedClamp_ && same(loggedClamp_->first, requested) && same(loggedClamp_->second, drawn)) return;
    loggedClamp_ = {requested, drawn};
    char text[128];
    std::snprintf(text, sizeof text, "индикатор: масштаб %g вне допустимого, взят %.3g", requested, drawn);
    Diag::log(text);
}

void IndicatorController::update(const IndicatorState& state) {
    cancelHide();
    setState(state);
    if (!panelCreated_) return;

    panel_.setClickThrough(!state.takesClicks());
    const platform::Size size = panelSize(state, model_.scale());
    // States of equal size leave the panel exactly where it is; only a real change of size places
    // it anew.
    if (std::abs(frame_.width - size.width) <= 1 && std::abs(frame_.height - size.height) <= 1) return;

    auto target = screenFor(frame_.center());
    if (!target) target = fallbackScreen();
    // Without any screen the centre and the bottom edge stay where they were.
    const platform::Point origin = target
                                       ? placement(target->visibleFrame, size)
                                       : platform::Point{frame_.midX() - size.width / 2, frame_.maxY() - size.height};
    frame_ = {origin.x, origin.y, size.width, size.height};
    panel_.setFrame(frame_);
}

void IndicatorController::hide(double seconds) {
    cancelHide();
    auto hideNow = [this] {
        model_.setState(IndicatorState::hidden());
        if (panelCreated_) panel_.hide();
    };
    // Written as a negation so that NaN hides at once too, instead of reaching the timer.
    if (!(seconds > 0)) {
        hideNow();
        return;
    }
    const auto delay = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds));
    hideTimer_ = loop_.startTimer(delay, [this, hideNow, alive = std::weak_ptr<const bool>(alive_)] {
        if (!alive.lock()) return;
        // The timer has fired, so its id is dropped before a later cancelHide() could cancel a
        // spent one.
        hideTimer_.reset();
        hideNow();
    });
}

void IndicatorController::setState(const IndicatorState& state) {
    // What the user can do about it depends on what the desktop refuses.
    if (state.kind() == IndicatorState::Kind::accessNeeded) model_.setAccessRefusal(accessRefusalText(injection_));
    model_.setState(state);
}

void IndicatorController::cancelHide() {
    if (hideTimer_) loop_.cancelTimer(*hideTimer_);
    hideTimer_.reset();
}

void IndicatorController::render() {
    if (panelCreated_) panel_.render(IndicatorView::scene(model_));
}

std::optional<platform::Screen> IndicatorController::screenFor(platform::Point point) const {
    // Matched against the full frame, not the visible one, so a point in a strip reserved by the
    // desktop still finds its screen.
    for (const auto& screen : workspace_.screens()) {
        if (screen.frame.contains(point)) return screen;
    }
    return workspace_.mainScreen();
}

std::optional<platform::Screen> IndicatorController::fallbackScreen() const {
    if (auto main = workspace_.mainScreen()) return main;
    const auto screens = workspace_.screens();
    if (screens.empty()) return std::nullopt;
    return screens.front();
}
