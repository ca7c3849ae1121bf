#pragma once
// The settings record the parent sends, and the hotkey description with its title.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/KeyboardLayout.h"

struct HotkeySpec {
    std::optional<platform::Key> key;  // nothing when the parent's code names no key
    platform::Modifiers modifiers;
    // The parent's own number for the key: the title names it when the layout has no name.
    std::uint32_t parentKeyCode = 0;

    bool operator==(const HotkeySpec&) const = default;

    // The parent's key code and modifier mask, decoded.
    static HotkeySpec fromParent(std::uint32_t keyCode, std::uint32_t modifierMask);
    // Both members present, each an integer in the unsigned 32-bit range.
    static std::optional<HotkeySpec> decode(const nlohmann::json& value);

    // The modifiers' names in a fixed order (Ctrl, Alt, Shift, Super), then the key's name, joined
    // with "+": "Alt+Пробел". Follows the layout active now.
    std::string display(platform::KeyboardLayout& layout) const;
    std::string keyName(platform::KeyboardLayout& layout) const;
};

enum class AudioFormatChoice { wav16, m4a };

std::optional<AudioFormatChoice> audioFormatFromJson(const std::string& text);
std::string toJson(AudioFormatChoice format);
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

    // All or nothing: any member of the wrong kind fails the whole record.
    static std::optional<Config> decode(const nlohmann::json& value);
    // The settings of a `config` command: its member `config`, or all defaults when that fails.
    static Config fromCommand(const nlohmann::json& command);
};

// An integer of JSON, told apart from a fraction: integral values only, within [min, max].
std::optional<std::int64_t> jsonInteger(const nlohmann::json& value, std::int64_t min, std::int64_t max);
