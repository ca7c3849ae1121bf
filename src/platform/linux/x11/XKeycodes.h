#pragma once
// X servers that read evdev devices (Xorg, Xwayland, Xvfb) number a key position the kernel's way
// plus 8, so a position has one X keycode whatever the layout.
#include <xcb/xproto.h>

#include "platform/Keys.h"
#include "platform/linux/EvdevKeys.h"

namespace linuxlayer {

inline xcb_keycode_t xKeycode(platform::Key key) { return static_cast<xcb_keycode_t>(evdevKey(key) + 8); }

}  // namespace linuxlayer
