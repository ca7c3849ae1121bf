#pragma once
// Whether the user's own sway configuration binds a key combination already.
//
// Sway answers a binding over an existing one with success and replaces it in silence (bind.c,
// binding_upsert), and a binding by key code wins over one by key symbol on the same key. Its
// answer can therefore never tell us that a combination is taken, and binding it anyway would
// take the user's away for good: unbinding ours later would leave none. The only account of the
// user's bindings sway gives is its main configuration file's text (get_config), read here as
// sway reads it: variables, `bindsym {` blocks, and only the default mode.
#include <cstdint>
#include <string_view>
#include <vector>

namespace linuxlayer {

// Sway's modifier bits, as its bindings and wlroots count them.
namespace swaymod {
constexpr std::uint32_t shift = 1, caps = 2, ctrl = 4, alt = 8, mod2 = 16, mod3 = 32, logo = 64, mod5 = 128;
}

struct SwayCombination {
    std::uint32_t keycode = 0;           // xkb's: the kernel's key number plus 8
    std::uint32_t modifiers = 0;         // swaymod bits
    std::vector<std::uint32_t> keysyms;  // what the key types, on any level of any layout
};

// True when a press binding of the default mode in `config` fires on `combination`: a bindcode
// of its key code or a bindsym of one of its key symbols, with the same modifiers. Bindings on
// release, of the mouse, or of several keys at once never fire on it.
bool swayConfigBinds(std::string_view config, const SwayCombination& combination);

}  // namespace linuxlayer
