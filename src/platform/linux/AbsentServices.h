#pragma once
// Services this desktop cannot offer (yet): present, answering as absent.
#include <cerrno>

#include "platform/AudioCapture.h"
#include "platform/AudioDevices.h"
#include "platform/AudioFiles.h"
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

class NoAudioCapture final : public platform::AudioCapture {
public:
    std::unique_ptr<platform::CaptureStream> open(const std::string&, std::size_t, platform::CaptureCallbacks) override {
        return nullptr;
    }
    void requestAccess(std::function<void(bool)> answer) override { answer(true); }
};

class NoAudioFiles final : public platform::AudioFiles {
public:
    std::variant<std::unique_ptr<platform::AudioFile>, int> create(const std::string&, platform::AudioFileKind) override {
        return ENOSYS;
    }
    std::unique_ptr<platform::AudioConverter> makeConverter(platform::AudioFormat, platform::AudioFormat) override {
        return nullptr;
    }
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
