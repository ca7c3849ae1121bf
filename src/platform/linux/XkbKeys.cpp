/*
 * Searches xkb keymaps in both directions, from a symbol to its key and from a key to its symbol.
 * Shortcuts build on the latter: shortcutSymbol picks a Latin group with firstLatinGroup, then
 * reads the key's symbol there with firstLevelSymbol.
 */
#include "platform/linux/XkbKeys.h"

#include <algorithm>
#include <bitset>

#include "platform/linux/EvdevKeys.h"

namespace linuxlayer {

xkb_keycode_t xkbKeycode(platform::Key key) {
    constexpr std::uint32_t kXkbKeycodeOffset = 8;
    return evdevKey(key) + kXkbKeycodeOffset;
}

xkb_keycode_t keyWithSymbol(xkb_keymap* keymap, xkb_keysym_t wanted) {
    for (auto key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
        const xkb_keysym_t* symbols = nullptr;
        // A negative count is raised to 0, so that the search below sees an empty range.
        const int count = std::max(xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &symbols), 0);
        if (std::find(symbols, symbols + count, wanted) != symbols + count) return key;
    }
    return 0;
}

xkb_keycode_t keyWithEither(xkb_keymap* keymap, xkb_keysym_t left, xkb_keysym_t right) {
    const auto key = keyWithSymbol(keymap, left);
    return key ? key : keyWithSymbol(keymap, right);
}

xkb_keysym_t firstLevelSymbol(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t group) {
    const auto groups = xkb_keymap_num_layouts_for_key(keymap, key);
    // Guards the modulo below against zero. A key with one group asked for group 2 gives 2 % 1 =
    // 0, its sole group.
    if (groups == 0) return XKB_KEY_NoSymbol;
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, group % groups, 0, &symbols);
    return count == 1 ? symbols[0] : XKB_KEY_NoSymbol;
}

std::optional<xkb_layout_index_t> firstLatinGroup(xkb_keymap* keymap) {
    for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts(keymap); ++group) {
        std::bitset<26> letters;
        for (auto key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
            const auto symbol = firstLevelSymbol(keymap, key, group);
            // The keysyms a to z are consecutive, so each has its own bit and a letter found on
            // two keys counts once. With a Russian layout first and a US one second, group 0 lacks
            // the letters and group 1 is returned.
            if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) letters.set(symbol - XKB_KEY_a);
        }
        if (letters.all()) return group;
    }
    return std::nullopt;
}

xkb_keysym_t shortcutSymbol(xkb_keymap* keymap, platform::Key key) {
    return firstLevelSymbol(keymap, xkbKeycode(key), firstLatinGroup(keymap).value_or(0));
}

std::shared_ptr<xkb_keymap> defaultKeymap() {
    const std::unique_ptr<xkb_context, void (*)(xkb_context*)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                       xkb_context_unref);
    if (!context) return nullptr;
    // The keymap holds its own reference to the context, so releasing ours on return does not
    // invalidate it.
    return {xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS), xkb_keymap_unref};
}

}  // namespace linuxlayer
