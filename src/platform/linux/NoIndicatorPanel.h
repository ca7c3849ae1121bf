#pragma once
// The capsule where the session can show none without harm: a Wayland compositor with neither a
// layer shell nor Xwayland, where a Qt window would be an ordinary toplevel that the compositor
// tiles or focuses, taking the user's focus away from the field being dictated into. The tray and
// the sounds still tell the dictation's state.
#include <functional>

#include "platform/IndicatorPanel.h"

namespace linuxlayer {

class NoIndicatorPanel final : public platform::IndicatorPanel {
public:
    void setFrame(platform::Rect) override {}
    void setClickThrough(bool) override {}
    void render(const platform::IndicatorScene&) override {}
    void show() override {}
    void hide() override {}
    void onButton(std::function<void(platform::IndicatorButton)>) override {}
};

}  // namespace linuxlayer
