/*
 * Ties the virtual keyboard manager's interface name to the refusal and notice that
 * WaylandGlobalInjection gives without it.
 */
#include "platform/linux/wayland/VirtualKeyboardInjection.h"

#include "virtual-keyboard-unstable-v1-client.h"

namespace linuxlayer {

InjectionGlobal virtualKeyboardGlobal() {
    return {zwp_virtual_keyboard_manager_v1_interface.name, platform::InjectionRefusal::noVirtualKeyboard,
            kNoVirtualKeyboardNotice};
}

}  // namespace linuxlayer
