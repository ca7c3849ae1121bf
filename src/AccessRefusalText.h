#pragma once
// Why the helper cannot paste by itself, and what the user can do about it, as the access-needed
// capsule and the log say it.
#include "platform/AccessibilityTrust.h"

// Two short lines of the capsule at most.
const char* accessRefusalText(platform::TrustRefusal refusal);
