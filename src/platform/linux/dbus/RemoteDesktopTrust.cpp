/*
 * Forwards the refusal query and the consent request to the borrowed remote desktop session, which
 * must outlive this object.
 */
#include "platform/linux/dbus/RemoteDesktopTrust.h"

#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/dbus/RemoteDesktopSession.h"

namespace linuxlayer {

platform::TrustRefusal RemoteDesktopTrust::refusal() { return remote_.refusal(); }

void RemoteDesktopTrust::prompt() {
    switchOnAccessibilityBus();
    remote_.askConsent();
}

}  // namespace linuxlayer
