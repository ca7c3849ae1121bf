/*
 * Turns one line of JSON into a typed command: parentCommand() parses it and picks a branch by
 * `type`, and the branch reads the members it needs. Parsing reports bad input by value, not by
 * exception, and a member's kind is tested before it is read, so a malformed line ends as nothing
 * or as defaults. Strictness differs by command: plain text members fall back one by one, while
 * the settings record is decoded whole through readMember() and small decoders that each write one
 * field.
 */
#include "ParentCommands.h"

#include <cmath>
#include <cstdint>
#include <utility>

using nlohmann::json;

namespace {

// An integer of JSON, told apart from a fraction: integral values only, within [min, max].
std::optional<std::int64_t> jsonInteger(const json& value, std::int64_t min, std::int64_t max) {
    // Tested first because is_number_integer() is true for unsigned values as well, and one above
    // the signed maximum would turn negative if read as int64. `min` needs no test here, since the
    // callers pass 0 or less.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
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
        if (!std::isfinite(v) || std::trunc(v) != v) return std::nullopt;
        if (v < static_cast<double>(min) || v > static_cast<double>(max)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

std::optional<std::string> stringMember(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Names match exactly, case included; an unknown one gives nothing, which makes decodeSettings()
// fail the record.
std::optional<AudioFormatChoice> formatNamed(const std::string& name) {
    if (name == "wav16") return AudioFormatChoice::wav16;
    if (name == "m4a") return AudioFormatChoice::m4a;
    return std::nullopt;
}

// Reads one member into `field`: absent or null keeps the default, the wrong kind fails.
template <typename Decode>
bool readMember(const json& object, const char* key, Decode decode) {
    const auto it = object.find(key);
    // Success without calling `decode`, so the field keeps the value its Config was built with.
    if (it == object.end() || it->is_null()) return true;
    return decode(*it);
}

// Returns a decoder for readMember() that holds a reference to the field, so it must be used while
// the record being filled is alive. The field is written only once the kind is right.
auto boolInto(bool& field) {
    return [&field](const json& v) {
        if (!v.is_boolean()) return false;
        field = v.get<bool>();
        return true;
    };
}

auto numberInto(double& field) {
    return [&field](const json& v) {
        // Integers and fractions both pass, and no range is checked here.
        if (!v.is_number()) return false;
        field = v.get<double>();
        return true;
    };
}

auto hotkeyInto(HotkeySpec& field) {
    return [&field](const json& v) {
        const auto spec = decodeHotkey(v);
        if (spec) field = *spec;
        return spec.has_value();
    };
}

command::Configure configure(const json& message) {
    const auto member = message.find("config");
    if (member == message.end()) return {};
    // A missing record and one that fails to decode end alike, in a default Config, so the command
    // is still delivered.
    return {decodeSettings(*member).value_or(Config{})};
}

command::Recent recent(const json& message) {
    command::Recent list;
    const auto items = message.find("items");
    if (items == message.end() || !items->is_array()) return list;
    // Checked in a pass of its own before anything is added: a single item that is not an object,
    // as in [{"text":"a"}, 5], yields an empty list rather than a partial one.
    for (const auto& item : *items) {
        if (!item.is_object()) return list;
    }
    for (const auto& item : *items) {
        const std::string text = stringMember(item, "text").value_or("");
        if (text.empty()) continue;
        const auto id = item.find("id");
        // A bad id does not cost the item its place: a missing one, "7" or 7.5 becomes 0, and the
        // text is kept.
        const auto number = id == item.end() ? std::nullopt : jsonInteger(*id, INT64_MIN, INT64_MAX);
        list.items.push_back({number.value_or(0), text});
    }
    return list;
}

}  // namespace

std::optional<HotkeySpec> decodeHotkey(const json& value) {
    if (!value.is_object()) return std::nullopt;
    constexpr std::int64_t u32max = 4294967295LL;
    const auto keyCode = value.find("keyCode");
    if (keyCode == value.end()) return std::nullopt;
    // 49 and 49.0 both give 49, while -1, 49.5 and 4294967296 give nothing.
    const auto code = jsonInteger(*keyCode, 0, u32max);
    if (!code) return std::nullopt;
    const auto modifiers = value.find("carbonModifiers");
    if (modifiers == value.end()) return std::nullopt;
    const auto mask = jsonInteger(*modifiers, 0, u32max);
    if (!mask) return std::nullopt;
    // Both values were checked against the unsigned 32-bit range above, so the casts lose nothing.
    return HotkeySpec::fromParent(static_cast<std::uint32_t>(*code), static_cast<std::uint32_t>(*mask));
}

std::optional<Config> decodeSettings(const json& record) {
    if (!record.is_object()) return std::nullopt;
    Config c;
    // The chain stops at the first member that fails. Fields read before it are already in `c`,
    // which is why `c` is local and returned only on full success: {"sounds": false, "maxSeconds":
    // "60"} changes nothing. Members not named here are ignored.
    const bool ok = readMember(record, "enabled", boolInto(c.enabled)) &&
                    readMember(record, "recordHotkey", hotkeyInto(c.recordHotkey)) &&
                    readMember(record, "transcriptsHotkey", hotkeyInto(c.transcriptsHotkey)) &&
                    readMember(record, "micDeviceUID",
                               [&c](const json& v) {
                                   if (!v.is_string()) return false;
                                   c.micDeviceUID = v.get<std::string>();
                                   return true;
                               }) &&
                    readMember(record, "format",
                               [&c](const json& v) {
                                   if (!v.is_string()) return false;
                                   const auto format = formatNamed(v.get<std::string>());
                                   // Assigned only for a known name; an unknown one fails the
                                   // whole record instead of falling back to the default format.
                                   if (format) c.format = *format;
                                   return format.has_value();
                               }) &&
                    readMember(record, "muteAudio", boolInto(c.muteAudio)) &&
                    readMember(record, "autoPaste", boolInto(c.autoPaste)) &&
                    readMember(record, "restoreClipboard", boolInto(c.restoreClipboard)) &&
                    readMember(record, "sounds", boolInto(c.sounds)) &&
                    readMember(record, "showStatusText", boolInto(c.showStatusText)) &&
                    readMember(record, "indicatorScale", numberInto(c.indicatorScale)) &&
                    readMember(record, "showHotkeyHint", boolInto(c.showHotkeyHint)) &&
                    readMember(record, "maxSeconds", numberInto(c.maxSeconds));
    if (!ok) return std::nullopt;
    return c;
}

std::optional<ParentCommand> parentCommand(std::string_view line) {
    // With exceptions off, text that is not JSON parses to a discarded value, which the object
    // test below turns away together with arrays and bare numbers.
    const json message = json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) return std::nullopt;
    // A missing `type`, or one that is not a string, becomes empty text, matches no name and falls
    // through to the end.
    const std::string type = stringMember(message, "type").value_or("");
    if (type == "config") return configure(message);
    if (type == "status") return command::Status{stringMember(message, "state").value_or("")};
    if (type == "result") return command::Result{stringMember(message, "text").value_or("")};
    // Passed on as an optional, so the receiver can tell a missing message from an empty one;
    // `status` and `result` merge the two into empty text.
    if (type == "error") return command::Error{stringMember(message, "message")};
    if (type == "toggle") return command::Toggle{};
    if (type == "suspend_hotkeys") return command::SuspendHotkeys{};
    if (type == "permissions") return command::Permissions{};
    if (type == "list_devices") return command::ListDevices{};
    if (type == "request_accessibility") return command::RequestAccessibility{};
    if (type == "recent") return recent(message);
    if (type == "quit") return command::Quit{};
    return std::nullopt;
}
