#pragma once
// The hotkeys where the session gives programs no way to take global keys: a Wayland compositor
// with neither sway's IPC, KGlobalAccel nor the portal's GlobalShortcuts, and no X display beside
// it. Every registration fails with the sentence that tells the user how to bind the command.
#include <functional>
#include <string>
#include <utility>

#include "platform/HotkeyService.h"

namespace linuxlayer {

class NoHotkeys final : public platform::HotkeyService {
public:
    explicit NoHotkeys(std::string explanation) : explanation_(std::move(explanation)) {}

    platform::Result<platform::HotkeyRef, platform::HotkeyRefusal> registerHotkey(std::uint32_t, platform::Key,
                                                                                  platform::Modifiers) override {
        return platform::failure(platform::HotkeyRefusal{platform::HotkeyRefusal::Kind::failed});
    }
    void unregisterHotkey(platform::HotkeyRef) override {}
    void onPress(std::function<void(std::uint32_t)>) override {}
    std::string unavailableText() const override { return explanation_; }

private:
    std::string explanation_;
};

}  // namespace linuxlayer
