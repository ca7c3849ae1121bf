#pragma once
// Why the helper cannot paste by itself, as the access-needed capsule and the log say it: in the
// words of the backend that refuses.
#include "platform/InputInjection.h"

// Allowed again by the time it is told: the paste by hand beside it is what is left to say.
inline constexpr const char* kTypingAllowedAgainText =
    "Система не дала нажать клавиши за вас. Покажу, что можно сделать.";

// Two short lines of the capsule at most, asked at the time.
const char* accessRefusalText(platform::InputInjection& injection);
