#include "platform/linux/wayland/FakeInputInjection.h"

#include "fake-input-client.h"
#include "platform/linux/wayland/WaylandConnection.h"

namespace linuxlayer {

InjectionGlobal fakeInputGlobal() {
    return {org_kde_kwin_fake_input_interface.name, platform::InjectionRefusal::notGranted, kNotGrantedNotice};
}

// Sway and other wlroots compositors offer KDE's server decorations too; KWin's shadows are its own.
bool isKWin(const WaylandConnection& wayland) {
    return wayland.usable() && wayland.global("org_kde_kwin_shadow_manager");
}

}  // namespace linuxlayer
