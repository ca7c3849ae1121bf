#pragma once
// The parent names keys by macOS virtual key code, that is by position on the keyboard; X names
// them by keycode. Servers that read evdev devices (Xorg, Xwayland, Xvfb) use the kernel's key
// numbers plus 8, so a position has one X keycode whatever the layout.
#include <cstdint>
#include <optional>

#include <xcb/xproto.h>

namespace linuxlayer {

// The X keycode at the position of `macKeyCode` on an ANSI keyboard; nothing for codes that name
// no key there.
std::optional<xcb_keycode_t> xKeycodeForMacKey(std::uint32_t macKeyCode);

}  // namespace linuxlayer
