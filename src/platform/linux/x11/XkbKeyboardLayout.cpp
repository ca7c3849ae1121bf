#include "platform/linux/x11/XkbKeyboardLayout.h"

#include <bitset>

#include "platform/linux/x11/XKeycodes.h"

namespace linuxlayer {

namespace {

xkb_keysym_t firstLevelSymbol(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t group) {
    const auto groups = xkb_keymap_num_layouts_for_key(keymap, key);
    if (groups == 0) return XKB_KEY_NoSymbol;
    // A key with fewer groups than the keymap wraps around, as the server does by default.
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, group % groups, 0, &symbols);
    return count == 1 ? symbols[0] : XKB_KEY_NoSymbol;
}

// A group can type the Latin alphabet when its keys, unshifted, give all 26 letters
// (QWERTY, QWERTZ, AZERTY and Dvorak alike).
bool typesLatin(xkb_keymap* keymap, xkb_layout_index_t group) {
    std::bitset<26> letters;
    for (auto key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
        const auto symbol = firstLevelSymbol(keymap, key, group);
        if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) letters.set(symbol - XKB_KEY_a);
    }
    return letters.all();
}

}  // namespace

std::optional<std::string> XkbKeyboardLayout::latinLabel(platform::Key key) {
    const auto keymap = keyboard_.keymap();
    if (!keymap) return std::nullopt;
    for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts(keymap.get()); ++group) {
        if (!typesLatin(keymap.get(), group)) continue;
        const auto symbol = firstLevelSymbol(keymap.get(), xKeycode(key), group);
        char text[16] = {};
        const int size = xkb_keysym_to_utf8(symbol, text, sizeof text);  // counts the final NUL
        if (size <= 1) return std::nullopt;
        // Backspace, Delete and the like type control characters: no name a user could read.
        const auto first = static_cast<unsigned char>(text[0]);
        if (size == 2 && (first < 0x20 || first == 0x7f)) return std::nullopt;
        return std::string(text, static_cast<std::size_t>(size - 1));
    }
    return std::nullopt;
}

}  // namespace linuxlayer
