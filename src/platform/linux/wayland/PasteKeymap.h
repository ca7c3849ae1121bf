#pragma once
// The keymap our virtual keyboard types the paste shortcut with, and its keys. It is compiled by
// xkbcommon from layout names, as a physical keyboard's is, so that its Control and Shift keys
// carry their modifiers: a toolkit that reads the modifiers from the keys pressed (GTK) then sees
// Control+V, where a keymap that binds no key to Control gives it a plain "v".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace linuxlayer {

struct PasteKeymap {
    std::string text;  // as xkbcommon writes it, for the compositor
    // Key numbers the evdev way, as the virtual keyboard sends them (the keymap's codes less 8).
    std::uint32_t control = 0;
    std::uint32_t shift = 0;
    std::uint32_t v = 0;
    // The depressed modifiers while Control is held, and while Control and Shift are.
    std::uint32_t controlMask = 0;
    std::uint32_t controlShiftMask = 0;
};

// The keymap of these layout names (empty: xkbcommon's defaults, which $XKB_DEFAULT_LAYOUT and
// its kin set), or US English where that layout types no Latin "v" in its first group (Russian,
// Greek): the key is chosen by what it types, so that the program reads Control+V whatever the
// layout. Nothing when neither compiles.
std::optional<PasteKeymap> pasteKeymap(const std::string& layout = {}, const std::string& variant = {});

// The keys of a keymap the compositor sent (wl_keyboard's keymap event), where keys go through the
// user's own layouts (KWin's fake input): "v" is looked for in the first layout, then in the
// others, as the program's shortcuts fall back to a Latin layout. Nothing when it does not compile
// or lacks one of the keys.
std::optional<PasteKeymap> pasteKeymapOf(const std::string& text);

// One key of the paste shortcut as a physical keyboard sends it, and the depressed modifiers the
// keys held set once it is sent, where they change.
struct PasteKeyEvent {
    std::uint32_t key = 0;
    bool pressed = false;
    std::optional<std::uint32_t> modifiers;
};
// Control+V, or Control+Shift+V: the modifiers down first and up last, the last event leaving no
// modifier set.
std::vector<PasteKeyEvent> pasteKeyEvents(const PasteKeymap& keymap, bool shifted);

}  // namespace linuxlayer
