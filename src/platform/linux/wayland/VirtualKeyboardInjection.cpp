#include "platform/linux/wayland/VirtualKeyboardInjection.h"

#include "platform/linux/NoDisplayNotice.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "virtual-keyboard-unstable-v1-client.h"

namespace linuxlayer {

bool VirtualKeyboardInjection::offered(const WaylandConnection& wayland) {
    return wayland.usable() && wayland.global(zwp_virtual_keyboard_manager_v1_interface.name);
}

// The global list follows the compositor's announcements, so a manager it withdraws is seen here.
platform::InjectionRefusal VirtualKeyboardInjection::refusal() {
    if (!wayland_.usable()) return platform::InjectionRefusal::noDisplay;
    return offered(wayland_) ? platform::InjectionRefusal::none : platform::InjectionRefusal::noVirtualKeyboard;
}

platform::RefusalNotice VirtualKeyboardInjection::notice(platform::InjectionRefusal refusal) const {
    return refusal == platform::InjectionRefusal::noVirtualKeyboard ? kNoVirtualKeyboardNotice : kNoDisplayNotice;
}

}  // namespace linuxlayer
