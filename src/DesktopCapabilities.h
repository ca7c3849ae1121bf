#pragma once
// What works on this desktop at this moment, for the parent's `ready` and `permissions`.
#include "platform/Desktop.h"

// The desktop layer's report, with the paste as the trust answers now: a grant can come, or go,
// while the helper runs.
platform::CapabilityStates desktopCapabilities(platform::Desktop& desktop);
