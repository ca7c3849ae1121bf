#include "DesktopCapabilities.h"

platform::CapabilityStates desktopCapabilities(platform::Desktop& desktop,
                                               const std::optional<std::string>& hotkeyFailure) {
    auto states = desktop.report.states();
    // Without a display nothing the user sets would help, and the report already says so.
    if (hotkeyFailure && states[platform::Capability::hotkeys].needs != platform::Remedy::nothing) {
        auto& hotkeys = states[platform::Capability::hotkeys];
        hotkeys.works = false;
        hotkeys.needs = platform::Remedy::setting;
        hotkeys.message = *hotkeyFailure;
    }
    const auto refusal = desktop.injection.refusal();
    if (refusal == platform::InjectionRefusal::none) return states;
    const auto notice = desktop.injection.notice(refusal);
    auto& paste = states[platform::Capability::paste];
    paste.works = false;
    paste.needs = notice.needs;
    paste.message = notice.text;
    return states;
}
