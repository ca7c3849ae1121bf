#pragma once
// The settings record the parent sends, and the hotkey description with its title; ParentCommands
// reads them off the wire.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/KeyboardLayout.h"

struct HotkeySpec {
    std::optional<platform::Key> key;  // nothing when the parent's code names no key
    platform::Modifiers modifiers;
    // The parent's own number for the key: the title names it when the layout has no name.
    std::uint32_t parentKeyCode = 0;

    bool operator==(const HotkeySpec&) const = default;

    // The parent's key code and modifier mask, decoded.
    static HotkeySpec fromParent(std::uint32_t keyCode, std::uint32_t modifierMask);

    // The modifiers' names in a fixed order (Ctrl, Alt, Shift, Super), then the key's name, joined
    // with "+": "Alt+Пробел". Follows the layout active now.
    std::string display(platform::KeyboardLayout& layout) const;
    std::string keyName(platform::KeyboardLayout& layout) const;
};

enum class AudioFormatChoice { wav16, m4a };

// The extension of the temporary audio file.
std::string fileExtension(AudioFormatChoice format);

struct PipelineError {
    std::string text;      // the recorder's short Russian explanation
    std::string detail{};  // the platform's own words for it, for the log only; may be empty
    std::string description() const { return "Запись не удалась: " + text; }
};

struct Config {
    bool enabled = true;
    // Option+Space and Option+Shift+Space, as the parent sends them.
    HotkeySpec recordHotkey = HotkeySpec::fromParent(49, 2048);
    HotkeySpec transcriptsHotkey = HotkeySpec::fromParent(49, 2048 | 512);
    std::string micDeviceUID;
    AudioFormatChoice format = AudioFormatChoice::wav16;
    bool muteAudio = true;
    bool autoPaste = true;
    bool restoreClipboard = true;
    bool sounds = true;
    bool showStatusText = true;
    double indicatorScale = 1.0;
    bool showHotkeyHint = true;
    double maxSeconds = 600.0;

    bool operator==(const Config&) const = default;
};
