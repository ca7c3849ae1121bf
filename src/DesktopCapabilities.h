#pragma once
// What works on this desktop at this moment, for the parent's `ready` and `permissions`.
#include <optional>
#include <string>

#include "platform/Desktop.h"

// The desktop layer's report, with the paste as the input backend answers now, in its words (a
// grant can come, or go, while the helper runs) and the hotkeys as their last registration went: `hotkeyFailure` is the
// warning of one the desktop refused, which the user mends by choosing another in the settings,
// unless the desktop layer says that nothing can be done.
platform::CapabilityStates desktopCapabilities(platform::Desktop& desktop,
                                               const std::optional<std::string>& hotkeyFailure);
