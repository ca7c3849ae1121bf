/*
 * Decodes the parent's JSON settings and turns hotkeys into titles. Config::fromCommand() passes
 * the `config` member to Config::decode(), which starts from a default record and runs the known
 * members through readMember(), each with a decoder that writes its field. The first refusal fails
 * the record, and fromCommand() then returns plain defaults. Hotkeys pass through
 * HotkeySpec::decode(), which checks ranges with jsonInteger() before mapping the parent's codes;
 * display() and keyName() go from the decoded hotkey to its title, asking the keyboard layout for
 * labels.
 */
#include "Config.h"

#include <utf8proc.h>
#include <cmath>
#include <utility>

#include "ParentKeyCodes.h"

using nlohmann::json;

std::optional<std::int64_t> jsonInteger(const json& value, std::int64_t min, std::int64_t max) {
    // Tested first because the library's is_number_integer() is true for unsigned values as well.
    // HotkeySpec::decode() passes a min of 0, which an unsigned value always meets; max must not
    // be negative, as it is cast to unsigned.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // Compared before the cast: 18446744073709551615 would turn into -1 as a signed number.
        if (v > static_cast<std::uint64_t>(max)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < min || v > max) return std::nullopt;
        return v;
    }
    if (value.is_number_float()) {
        // 49.0 is the integer 49 to a JSON reader; 49.5 is no integer.
        const double v = value.get<double>();
        // Infinity equals its own truncation, so it needs the separate finiteness test.
        if (!std::isfinite(v) || std::trunc(v) != v) return std::nullopt;
        // Must precede the cast, since converting a double that the integer type cannot hold is
        // undefined. With a max of 4294967295, 4294967296.0 stops here.
        if (v < static_cast<double>(min) || v > static_cast<double>(max)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

std::optional<HotkeySpec> HotkeySpec::decode(const json& value) {
    if (!value.is_object()) return std::nullopt;
    constexpr std::int64_t u32max = 4294967295LL;
    const auto keyCode = value.find("keyCode");
    if (keyCode == value.end()) return std::nullopt;
    const auto code = jsonInteger(*keyCode, 0, u32max);
    if (!code) return std::nullopt;
    const auto modifiers = value.find("carbonModifiers");
    if (modifiers == value.end()) return std::nullopt;
    const auto mask = jsonInteger(*modifiers, 0, u32max);
    if (!mask) return std::nullopt;
    // The range checks above make both narrowing casts lossless.
    return fromParent(static_cast<std::uint32_t>(*code), static_cast<std::uint32_t>(*mask));
}

HotkeySpec HotkeySpec::fromParent(std::uint32_t keyCode, std::uint32_t modifierMask) {
    // The raw code is kept beside the decoded key, so two different codes that name no key still
    // compare unequal.
    return {keyFromParent(keyCode), modifiersFromParent(modifierMask), keyCode};
}

namespace {

// Works by code point, not by byte, so a two-byte letter such as "ö" becomes "Ö".
std::string upperCased(const std::string& text) {
    std::string out;
    utf8proc_ssize_t pos = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (pos < size) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + pos, size - pos, &cp);
        // Zero counts as failure too: pos would not advance and the loop would never end.
        if (n <= 0) return text;  // not UTF-8: leave it as the layout gave it
        // Four bytes hold the longest UTF-8 form of a code point.
        utf8proc_uint8_t encoded[4];
        const utf8proc_ssize_t len = utf8proc_encode_char(utf8proc_toupper(cp), encoded);
        out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(len));
        pos += n;
    }
    return out;
}

}  // namespace

std::string HotkeySpec::keyName(platform::KeyboardLayout& layout) const {
    using platform::Key;
    if (key) {
        // These keys have fixed names and do not depend on the layout.
        switch (*key) {
            case Key::enter: return "Enter";
            case Key::tab: return "Tab";
            case Key::space: return "Пробел";
            case Key::escape: return "Esc";
            default: break;
        }
        // A missing or empty label falls through to the number: label "a" gives "A", while code 64
        // without a label gives "key64".
        if (auto label = layout.latinLabel(*key); label && !label->empty()) return upperCased(*label);
    }
    return "key" + std::to_string(parentKeyCode);
}

std::string HotkeySpec::display(platform::KeyboardLayout& layout) const {
    // The names a Linux desktop gives the modifiers, in its usual order.
    using platform::Modifier;
    constexpr std::pair<Modifier, const char*> names[] = {{Modifier::control, "Ctrl+"},
                                                          {Modifier::alt, "Alt+"},
                                                          {Modifier::shift, "Shift+"},
                                                          {Modifier::super, "Super+"}};
    std::string title;
    // The table sets the order, not the order of pressing: Shift and Control with the label "k"
    // give "Ctrl+Shift+K".
    for (const auto& [modifier, name] : names) {
        if (modifiers.has(modifier)) title += name;
    }
    return title + keyName(layout);
}

// The match is exact, so "WAV16" or "wav" gives nothing, and Config::decode() then refuses the
// whole record.
std::optional<AudioFormatChoice> audioFormatFromJson(const std::string& text) {
    if (text == "wav16") return AudioFormatChoice::wav16;
    if (text == "m4a") return AudioFormatChoice::m4a;
    return std::nullopt;
}

// Must stay the inverse of audioFormatFromJson() when a format is added.
std::string toJson(AudioFormatChoice format) { return format == AudioFormatChoice::m4a ? "m4a" : "wav16"; }

// For wav16 the extension differs from the JSON name: "wav", not "wav16".
std::string fileExtension(AudioFormatChoice format) { return format == AudioFormatChoice::m4a ? "m4a" : "wav"; }

namespace {

// Reads one member into `field`: absent or null keeps the default, the wrong kind fails.
template <typename Decode>
bool readMember(const json& object, const char* key, Decode decode) {
    const auto it = object.find(key);
    // True means no objection, not that the field was set.
    if (it == object.end() || it->is_null()) return true;
    return decode(*it);
}

auto boolInto(bool& field) {
    // The closure holds a reference to the field, so it must be called while the record is alive;
    // decode() does so within one expression.
    return [&field](const json& v) {
        if (!v.is_boolean()) return false;
        field = v.get<bool>();
        return true;
    };
}

auto numberInto(double& field) {
    return [&field](const json& v) {
        // Integers pass as well: 600 is stored as 600.0.
        if (!v.is_number()) return false;
        field = v.get<double>();
        return true;
    };
}

auto hotkeyInto(HotkeySpec& field) {
    return [&field](const json& v) {
        const auto spec = HotkeySpec::decode(v);
        if (spec) field = *spec;
        return spec.has_value();
    };
}

}  // namespace

std::optional<Config> Config::decode(const json& value) {
    if (!value.is_object()) return std::nullopt;
    Config c;
    // The chain stops at the first refusal. With "format" set to "mp3", the members after it are
    // not read, and the half-filled record is dropped below. Members with unknown names are
    // ignored.
    const bool ok = readMember(value, "enabled", boolInto(c.enabled)) &&
                    readMember(value, "recordHotkey", hotkeyInto(c.recordHotkey)) &&
                    readMember(value, "transcriptsHotkey", hotkeyInto(c.transcriptsHotkey)) &&
                    readMember(value, "micDeviceUID",
                               [&c](const json& v) {
                                   if (!v.is_string()) return false;
                                   c.micDeviceUID = v.get<std::string>();
                                   return true;
                               }) &&
                    readMember(value, "format",
                               [&c](const json& v) {
                                   if (!v.is_string()) return false;
                                   const auto format = audioFormatFromJson(v.get<std::string>());
                                   if (format) c.format = *format;
                                   return format.has_value();
                               }) &&
                    readMember(value, "muteAudio", boolInto(c.muteAudio)) &&
                    readMember(value, "autoPaste", boolInto(c.autoPaste)) &&
                    readMember(value, "restoreClipboard", boolInto(c.restoreClipboard)) &&
                    readMember(value, "sounds", boolInto(c.sounds)) &&
                    readMember(value, "showStatusText", boolInto(c.showStatusText)) &&
                    readMember(value, "indicatorScale", numberInto(c.indicatorScale)) &&
                    readMember(value, "showHotkeyHint", boolInto(c.showHotkeyHint)) &&
                    readMember(value, "maxSeconds", numberInto(c.maxSeconds));
    if (!ok) return std::nullopt;
    return c;
}

Config Config::fromCommand(const json& command) {
    const auto member = command.find("config");
    if (member == command.end()) return Config{};
    // A null or otherwise non-object `config` also ends in defaults; nothing is merged with
    // settings from an earlier command.
    return decode(*member).value_or(Config{});
}
