#pragma once
// Finding keys in an xkb keymap by what they type.
#include <xkbcommon/xkbcommon.h>

namespace linuxlayer {

// The first key that types `wanted` unshifted in the keymap's first layout; 0 when none does.
xkb_keycode_t keyWithSymbol(xkb_keymap* keymap, xkb_keysym_t wanted);
// The key typing `left`, else the one typing `right` (the two Controls, the two Shifts).
xkb_keycode_t keyWithEither(xkb_keymap* keymap, xkb_keysym_t left, xkb_keysym_t right);

}  // namespace linuxlayer
