#pragma once
// Services this desktop cannot offer (yet): present, answering as absent.
#include "platform/AudioDevices.h"
#include "platform/KeyboardLayout.h"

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

}  // namespace linuxlayer
