/*
 * Passes refusal and consent calls straight to the remote desktop session, caching no answer here.
 */
#include "platform/linux/dbus/RemoteDesktopInjection.h"

#include "platform/linux/dbus/RemoteDesktopSession.h"

namespace linuxlayer {

platform::InjectionRefusal RemoteDesktopInjection::refusal() { return remote_.refusal(); }

platform::RefusalNotice RemoteDesktopInjection::notice(platform::InjectionRefusal refusal) const {
    // Every value other than consentNeeded gets the notice that offers no remedy.
    return refusal == platform::InjectionRefusal::consentNeeded ? kConsentNotice : kNoSessionNotice;
}

void RemoteDesktopInjection::askConsent() { remote_.askConsent(); }

}  // namespace linuxlayer
