#include "DesktopCapabilities.h"

#include "AccessRefusalText.h"

platform::CapabilityStates desktopCapabilities(platform::Desktop& desktop,
                                               const std::optional<std::string>& hotkeyFailure) {
    auto states = desktop.report.states();
    if (hotkeyFailure) {
        auto& hotkeys = states[platform::Capability::hotkeys];
        hotkeys.works = false;
        hotkeys.needs = platform::Remedy::setting;
        hotkeys.message = *hotkeyFailure;
    }
    const auto refusal = desktop.trust.refusal();
    if (refusal == platform::TrustRefusal::none) return states;
    auto& paste = states[platform::Capability::paste];
    paste.works = false;
    paste.needs = accessRefusalRemedy(refusal);
    paste.message = accessRefusalText(refusal);
    return states;
}
