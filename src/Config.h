#pragma once
// The settings record the parent sends, and the hotkey description with its title.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/KeyboardLayout.h"

struct HotkeySpec {
    // Carbon modifier bits, as the parent sends them.
    static constexpr std::uint32_t controlBit = 4096;
    static constexpr std::uint32_t optionBit = 2048;
    static constexpr std::uint32_t shiftBit = 512;
    static constexpr std::uint32_t commandBit = 256;

    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;

    bool operator==(const HotkeySpec&) const = default;

    // Both members present, each an integer in the unsigned 32-bit range.
    static std::optional<HotkeySpec> decode(const nlohmann::json& value);

    // The modifiers' names in a fixed order (Ctrl, Alt, Shift, Super), then the key's name, joined
    // with "+": "Alt+Пробел". Follows the layout active now.
    std::string display(platform::KeyboardLayout& layout) const;
    static std::string keyName(std::uint32_t keyCode, platform::KeyboardLayout& layout);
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
    HotkeySpec recordHotkey{49, HotkeySpec::optionBit};
    HotkeySpec transcriptsHotkey{49, HotkeySpec::optionBit | HotkeySpec::shiftBit};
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
