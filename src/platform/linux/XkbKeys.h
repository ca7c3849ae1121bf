#pragma once
// Finding keys in an xkb keymap by what they type, and what a key types.
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>

#include "platform/Keys.h"

namespace linuxlayer {

// The key at this position as xkb numbers it: the kernel's code plus 8, in every keymap made by
// the evdev rules (the X servers' and the compositors').
xkb_keycode_t xkbKeycode(platform::Key key);

// The first key that types `wanted` unshifted in the keymap's first layout; 0 when none does.
xkb_keycode_t keyWithSymbol(xkb_keymap* keymap, xkb_keysym_t wanted);
// The key typing `left`, else the one typing `right` (the two Controls, the two Shifts).
xkb_keycode_t keyWithEither(xkb_keymap* keymap, xkb_keysym_t left, xkb_keysym_t right);

// The one symbol at the first shift level of `key` in `group`; NoSymbol where it has none or
// several. A key with fewer groups than the keymap wraps around, as the X server does by default.
xkb_keysym_t firstLevelSymbol(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t group);
// The first group whose keys, unshifted, give all 26 Latin letters (QWERTY, QWERTZ, AZERTY and
// Dvorak alike); nothing when no group does.
std::optional<xkb_layout_index_t> firstLatinGroup(xkb_keymap* keymap);

// What the key at this position types as a shortcut's key: its symbol at the first shift level of
// the first Latin-capable group (of the first group where none is), the one that KDE and the
// desktop portals match a shortcut with whatever group is active. NoSymbol where it types none.
xkb_keysym_t shortcutSymbol(xkb_keymap* keymap, platform::Key key);

// The keymap that xkbcommon's defaults give: what a Wayland compositor uses unless its own
// configuration names another. Null when xkbcommon finds no keymap data.
std::shared_ptr<xkb_keymap> defaultKeymap();

}  // namespace linuxlayer
