#include "DesktopCapabilities.h"

#include "AccessRefusalText.h"

platform::CapabilityStates desktopCapabilities(platform::Desktop& desktop) {
    auto states = desktop.report.states();
    const auto refusal = desktop.trust.refusal();
    if (refusal == platform::TrustRefusal::none) return states;
    auto& paste = states[platform::Capability::paste];
    paste.works = false;
    paste.needs = accessRefusalRemedy(refusal);
    paste.message = accessRefusalText(refusal);
    return states;
}
