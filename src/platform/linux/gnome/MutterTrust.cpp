/*
 * Answers whether typing is possible by asking for a session, which starts one where needed and
 * waits for mutter meanwhile.
 */
#include "platform/linux/gnome/MutterTrust.h"

#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/gnome/MutterRemoteDesktop.h"

namespace linuxlayer {

platform::TrustRefusal MutterTrust::refusal() {
    return remote_.ready() ? platform::TrustRefusal::none : platform::TrustRefusal::noRemoteDesktop;
}

void MutterTrust::prompt() { switchOnAccessibilityBus(); }

}  // namespace linuxlayer
