#include "platform/linux/wayland/FakeInputInjection.h"

#include "fake-input-client.h"
#include "platform/linux/NoDisplayNotice.h"
#include "platform/linux/wayland/WaylandConnection.h"

namespace linuxlayer {

// Sway and other wlroots compositors offer KDE's server decorations too; KWin's shadows are its own.
bool FakeInputInjection::isKWin(const WaylandConnection& wayland) {
    return wayland.usable() && wayland.global("org_kde_kwin_shadow_manager");
}

platform::InjectionRefusal FakeInputInjection::refusal() {
    if (!wayland_.usable()) return platform::InjectionRefusal::noDisplay;
    return wayland_.global(org_kde_kwin_fake_input_interface.name) ? platform::InjectionRefusal::none
                                                                   : platform::InjectionRefusal::notGranted;
}

platform::RefusalNotice FakeInputInjection::notice(platform::InjectionRefusal refusal) const {
    return refusal == platform::InjectionRefusal::notGranted ? kNotGrantedNotice : kNoDisplayNotice;
}

}  // namespace linuxlayer
