/*
 * Writes a key and its modifiers as a trigger string, and compares two such strings by meaning
 * rather than by spelling. For the comparison both texts go through the same reader, which reduces
 * each to a set of modifier bits and one lower-case key symbol, so "Ctrl+Alt+D" and "CTRL+ALT+d"
 * both end as bits 3 with the symbol d. A text that cannot be reduced equals nothing, not even
 * itself.
 */
#include "platform/linux/dbus/PortalTriggers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

#include <utf8proc.h>

#include "platform/linux/XkbKeys.h"

namespace linuxlayer {

namespace {

using platform::Modifier;

// Each modifier has its own bit, so order and repetition do not matter once they are combined.
enum Bit : std::uint8_t { ctrl = 1, alt = 2, shift = 4, num = 8, logo = 16 };

// The order here is the order in which the modifiers are written.
constexpr std::pair<Modifier, const char*> kWritten[] = {
    {Modifier::control, "CTRL"},
    {Modifier::alt, "ALT"},
    {Modifier::shift, "SHIFT"},
    {Modifier::super, "LOGO"},
};

// Names must be lower case here, since the text is lowered before the lookup.
constexpr std::pair<std::string_view, Bit> kRead[] = {
    {"ctrl", ctrl}, {"control", ctrl}, {"primary", ctrl}, {"alt", alt},   {"shift", shift},
    {"num", num},   {"logo", logo},    {"super", logo},   {"meta", logo},
};

struct Combination {
    std::uint8_t modifiers = 0;
    xkb_keysym_t symbol = XKB_KEY_NoSymbol;
};

std::string lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A single character in UTF-8, as Qt names a key by what it types ("Ö", "+").
std::optional<std::uint32_t> onlyCharacter(std::string_view text) {
    utf8proc_int32_t character = -1;
    const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                         static_cast<utf8proc_ssize_t>(text.size()), &character);
    // The one character must fill the whole text: "d" passes, while "space" stops after its first
    // byte and is left to be looked up as a name.
    if (length <= 0 || static_cast<std::size_t>(length) != text.size()) return std::nullopt;
    return static_cast<std::uint32_t>(character);
}

xkb_keysym_t keySymbol(std::string_view name) {
    const std::string text(name);
    if (const auto character = onlyCharacter(name); character && *character > 0x20) {
        return xkb_utf32_to_keysym(*character);
    }
    // The exact spelling goes first because some symbol names differ only in case; "Space" is then
    // found as "space" by the second lookup.
    const auto exact = xkb_keysym_from_name(text.c_str(), XKB_KEYSYM_NO_FLAGS);
    return exact != XKB_KEY_NoSymbol ? exact : xkb_keysym_from_name(text.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
}

std::optional<Combination> read(std::string_view text) {
    // The key comes last and may itself be "+", as in Qt's "Ctrl++".
    std::string_view key;
    std::string_view modifiers;
    // "Ctrl++" gives the key "+" and the modifiers "Ctrl"; splitting at the last plus would leave
    // the key empty.
    if (text.size() >= 2 && text.substr(text.size() - 2) == "++") {
        key = text.substr(text.size() - 1);
        modifiers = text.substr(0, text.size() - 2);
    } else {
        const auto last = text.rfind('+');
        key = last == std::string_view::npos ? text : text.substr(last + 1);
        modifiers = last == std::string_view::npos ? std::string_view{} : text.substr(0, last);
    }
    Combination combination;
    while (!modifiers.empty()) {
        const auto end = std::min(modifiers.find('+'), modifiers.size());
        const auto name = lowered(modifiers.substr(0, end));
        const auto* known =
            std::find_if(std::begin(kRead), std::end(kRead), [&name](const auto& read) { return read.first == name; });
        if (known == std::end(kRead)) return std::nullopt;
        combination.modifiers |= known->second;
        // Takes the separator too, but no more than is left: "Ctrl+Alt" loses five characters,
        // then "Alt" its last three.
        modifiers.remove_prefix(std::min(end + 1, modifiers.size()));
    }
    // Folds case on the symbol, so that "D" and "d" are one key; Shift counts only when it is
    // named.
    combination.symbol = xkb_keysym_to_lower(keySymbol(key));
    if (combination.symbol == XKB_KEY_NoSymbol) return std::nullopt;
    return combination;
}

}  // namespace

std::optional<std::string> portalTrigger(xkb_keymap* keymap, platform::Key key, platform::Modifiers modifiers) {
    if (!keymap) return std::nullopt;
    const auto symbol = shortcutSymbol(keymap, key);
    std::array<char, 64> name{};
    if (symbol == XKB_KEY_NoSymbol || xkb_keysym_get_name(symbol, name.data(), name.size()) <= 0) return std::nullopt;
    std::string trigger;
    for (const auto& [modifier, written] : kWritten) {
        if (modifiers.has(modifier)) trigger += std::string(written) + "+";
    }
    return trigger + name.data();
}

bool sameTrigger(std::string_view description, std::string_view trigger) {
    const auto described = read(description);
    const auto asked = read(trigger);
    return described && asked && described->modifiers == asked->modifiers && described->symbol == asked->symbol;
}

}  // namespace linuxlayer
