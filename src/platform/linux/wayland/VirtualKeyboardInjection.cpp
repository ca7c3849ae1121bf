#include "platform/linux/wayland/VirtualKeyboardInjection.h"

#include "platform/linux/wayland/WaylandConnection.h"
#include "virtual-keyboard-unstable-v1-client.h"

namespace linuxlayer {

InjectionGlobal virtualKeyboardGlobal() {
    return {zwp_virtual_keyboard_manager_v1_interface.name, platform::InjectionRefusal::noVirtualKeyboard,
            kNoVirtualKeyboardNotice};
}

bool virtualKeyboardOffered(const WaylandConnection& wayland) {
    return wayland.usable() && wayland.global(zwp_virtual_keyboard_manager_v1_interface.name);
}

}  // namespace linuxlayer
