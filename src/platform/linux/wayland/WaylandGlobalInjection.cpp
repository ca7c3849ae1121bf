/*
 * Looks the global up afresh at each question and picks the notice matching a refusal.
 */
#include "platform/linux/wayland/WaylandGlobalInjection.h"

#include "platform/linux/NoDisplayNotice.h"
#include "platform/linux/wayland/WaylandConnection.h"

namespace linuxlayer {

platform::InjectionRefusal WaylandGlobalInjection::refusal() {
    // Asked first, so a lost connection reads as noDisplay, not as a missing global.
    if (!wayland_.usable()) return platform::InjectionRefusal::noDisplay;
    return wayland_.global(global_.name) ? platform::InjectionRefusal::none : global_.missing;
}

platform::RefusalNotice WaylandGlobalInjection::notice(platform::InjectionRefusal refusal) const {
    // Any value but `missing`, even none, gets the no-display notice.
    return refusal == global_.missing ? global_.notice : kNoDisplayNotice;
}

}  // namespace linuxlayer
