#include "platform/linux/wayland/VirtualKeyboardTrust.h"

#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "virtual-keyboard-unstable-v1-client.h"

namespace linuxlayer {

bool VirtualKeyboardTrust::offered(const WaylandConnection& wayland) {
    return wayland.usable() && wayland.global(zwp_virtual_keyboard_manager_v1_interface.name);
}

// The global list follows the compositor's announcements, so a manager it withdraws is seen here.
platform::TrustRefusal VirtualKeyboardTrust::refusal() {
    if (!wayland_.usable()) return platform::TrustRefusal::noDisplay;
    return offered(wayland_) ? platform::TrustRefusal::none : platform::TrustRefusal::noVirtualKeyboard;
}

void VirtualKeyboardTrust::prompt() { switchOnAccessibilityBus(); }

}  // namespace linuxlayer
