#include "platform/linux/wayland/FakeInputTrust.h"

#include "fake-input-client.h"
#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/wayland/WaylandConnection.h"

namespace linuxlayer {

// Sway and other wlroots compositors offer KDE's server decorations too; KWin's shadows are its own.
bool FakeInputTrust::isKWin(const WaylandConnection& wayland) {
    return wayland.usable() && wayland.global("org_kde_kwin_shadow_manager");
}

platform::TrustRefusal FakeInputTrust::refusal() {
    if (!wayland_.usable()) return platform::TrustRefusal::noDisplay;
    return wayland_.global(org_kde_kwin_fake_input_interface.name) ? platform::TrustRefusal::none
                                                                   : platform::TrustRefusal::notGranted;
}

void FakeInputTrust::prompt() { switchOnAccessibilityBus(); }

}  // namespace linuxlayer
