/*
 * Turns one reading of the backend's refusal into text, with `none` covered too.
 */
#include "AccessRefusalText.h"

const char* accessRefusalText(platform::InputInjection& injection) {
    const auto refusal = injection.refusal();
    return refusal == platform::InjectionRefusal::none ? kTypingAllowedAgainText : injection.notice(refusal).text;
}
