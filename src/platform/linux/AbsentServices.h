#pragma once
// Services this desktop cannot offer (yet): present, answering as absent.
#include "platform/AudioDevices.h"
#include "platform/HotkeyService.h"
#include "platform/IndicatorPanel.h"
#include "platform/KeyboardLayout.h"
#include "platform/StatusItem.h"

namespace linuxlayer {

class NoKeyboardLayout final : public platform::KeyboardLayout {
public:
    std::optional<std::string> latinLabel(std::uint16_t) override { return std::nullopt; }
};

class NoAudioDevices final : public platform::AudioDevices {
public:
    std::vector<platform::AudioSourceInfo> sources() override { return {}; }
    bool sourceExists(const std::string&) override { return false; }
};

// No global key grabs: every registration is refused with a status of -1.
class NoHotkeys final : public platform::HotkeyService {
public:
    platform::HotkeyRegistration registerHotkey(std::uint32_t, std::uint32_t, std::uint32_t) override {
        return {platform::HotkeyRegistration::Outcome::failed, -1, 0};
    }
    void unregisterHotkey(platform::HotkeyRef) override {}
    void onPress(std::function<void(std::uint32_t)>) override {}
};

class NoIndicatorPanel final : public platform::IndicatorPanel {
public:
    void setFrame(platform::Rect) override {}
    void setClickThrough(bool) override {}
    void render(const platform::IndicatorScene&) override {}
    void orderFront() override {}
    void orderOut() override {}
    void onButton(std::function<void(platform::IndicatorButton)>) override {}
};

class NoStatusItem final : public platform::StatusItem {
public:
    void install() override {}
    void setIcon(platform::StatusIcon, const std::string&) override {}
    void setTooltip(const std::string&) override {}
    void setMenu(std::vector<platform::StatusMenuItem>) override {}
};

}  // namespace linuxlayer
