#pragma once
// The indicator panel of the simulated desktop: keeps what it was told, and lets a test press
// its buttons.
#include <functional>
#include <optional>

#include "platform/IndicatorPanel.h"

namespace sim {

class SimIndicatorPanel final : public platform::IndicatorPanel {
public:
    // Set from the first setFrame on: the panel exists.
    std::optional<platform::Rect> frame;
    bool clickThrough = true;
    bool visible = false;
    platform::IndicatorScene scene;
    int frameChanges = 0;
    int renders = 0;

    void setFrame(platform::Rect newFrame) override {
        frame = newFrame;
        ++frameChanges;
    }
    void setClickThrough(bool value) override { clickThrough = value; }
    void render(const platform::IndicatorScene& newScene) override {
        scene = newScene;
        ++renders;
    }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    void onButton(std::function<void(platform::IndicatorButton)> handler) override { handler_ = std::move(handler); }

    void press(platform::IndicatorButton button) {
        if (handler_) handler_(button);
    }

private:
    std::function<void(platform::IndicatorButton)> handler_;
};

}  // namespace sim
