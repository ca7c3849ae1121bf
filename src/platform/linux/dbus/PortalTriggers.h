#pragma once
// Shortcut triggers as the desktop portals take them: the modifiers CTRL, ALT, SHIFT, NUM and LOGO
// in that order, then the name of an xkb key symbol, joined with "+" ("CTRL+ALT+d", "ALT+space").
// Portals describe the trigger a shortcut got in words of their own, often Qt's or GTK's
// ("Ctrl+Alt+D", "Alt+Space"), which are read here leniently to tell whether it is the one asked.
#include <optional>
#include <string>
#include <string_view>

#include <xkbcommon/xkbcommon.h>

#include "platform/Keys.h"

namespace linuxlayer {

// The trigger of the key at this position in `keymap`, named by its shortcutSymbol (XkbKeys.h).
// Nothing when the key types no symbol.
std::optional<std::string> portalTrigger(xkb_keymap* keymap, platform::Key key, platform::Modifiers modifiers);

// Whether a portal's description of a trigger names the same combination as `trigger`: the same
// modifiers in any order and case (Ctrl or Control, Super or Meta for LOGO) and the same key,
// by its symbol's name or the character it types, in either case. A description of several
// triggers, or one that cannot be read, names another.
bool sameTrigger(std::string_view description, std::string_view trigger);

}  // namespace linuxlayer
