#include "Config.h"

#include <utf8proc.h>
#include <utility>

#include "ParentKeyCodes.h"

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

// For wav16 the extension differs from the JSON name: "wav", not "wav16".
std::string fileExtension(AudioFormatChoice format) { return format == AudioFormatChoice::m4a ? "m4a" : "wav"; }
