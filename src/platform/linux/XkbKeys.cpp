#include "platform/linux/XkbKeys.h"

#include <algorithm>

namespace linuxlayer {

xkb_keycode_t keyWithSymbol(xkb_keymap* keymap, xkb_keysym_t wanted) {
    for (auto key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = std::max(xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &symbols), 0);
        if (std::find(symbols, symbols + count, wanted) != symbols + count) return key;
    }
    return 0;
}

xkb_keycode_t keyWithEither(xkb_keymap* keymap, xkb_keysym_t left, xkb_keysym_t right) {
    const auto key = keyWithSymbol(keymap, left);
    return key ? key : keyWithSymbol(keymap, right);
}

}  // namespace linuxlayer
