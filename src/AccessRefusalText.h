#pragma once
// Why the helper cannot paste by itself, and what the user can do about it, as the access-needed
// capsule, the log and the parent's desktop report say it.
#include "platform/AccessibilityTrust.h"
#include "platform/DesktopReport.h"

// Two short lines of the capsule at most.
const char* accessRefusalText(platform::TrustRefusal refusal);
// What it takes to lift the refusal.
platform::Remedy accessRefusalRemedy(platform::TrustRefusal refusal);
