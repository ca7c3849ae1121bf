#pragma once
// The Linux kernel's input layer numbers key positions itself (KEY_* of linux/input-event-codes.h);
// every display server on it reports them, X servers that read evdev devices (Xorg, Xwayland,
// Xvfb) as those numbers plus 8.
#include <cstdint>

#include "platform/Keys.h"

namespace linuxlayer {

std::uint16_t evdevKey(platform::Key key);

}  // namespace linuxlayer
