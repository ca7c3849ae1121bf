#include "platform/linux/KeymapKeyboardLayout.h"

#include "platform/linux/XkbKeys.h"

namespace linuxlayer {

std::optional<std::string> KeymapKeyboardLayout::latinLabel(platform::Key key) {
    const auto keymap = keymap_();
    if (!keymap) return std::nullopt;
    const auto group = firstLatinGroup(keymap.get());
    if (!group) return std::nullopt;
    const auto symbol = firstLevelSymbol(keymap.get(), xkbKeycode(key), *group);
    char text[16] = {};
    const int size = xkb_keysym_to_utf8(symbol, text, sizeof text);  // counts the final NUL
    if (size <= 1) return std::nullopt;
    // Backspace, Delete and the like type control characters: no name a user could read.
    const auto first = static_cast<unsigned char>(text[0]);
    if (size == 2 && (first < 0x20 || first == 0x7f)) return std::nullopt;
    return std::string(text, static_cast<std::size_t>(size - 1));
}

}  // namespace linuxlayer
