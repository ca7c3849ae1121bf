#pragma once
// KGlobalAccel names a combination as Qt does: a Qt::Key, for what the key types, plus Qt's
// modifier bits, in one int.
#include <optional>

#include <xkbcommon/xkbcommon.h>

#include "platform/Keys.h"

namespace linuxlayer {

// The combination of the key at this position in `keymap`, named by its shortcutSymbol (XkbKeys.h).
// Nothing when the key types no symbol that Qt has a key for.
std::optional<int> qtCombination(xkb_keymap* keymap, platform::Key key, platform::Modifiers modifiers);

// The same for a symbol; nothing when Qt has no key for it.
std::optional<int> qtKey(xkb_keysym_t symbol);

}  // namespace linuxlayer
