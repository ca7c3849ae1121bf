/*
 * Pastes the clipboard's text into the focused element, signals the fetch, and records every
 * attempt, even one without effect.
 */
#include "platform/sim/SimKeySynth.h"

namespace sim {

void SimKeySynth::sendPaste() {
    Paste paste{focus_.focused, clipboard_.plainText()};
    if (paste.target && paste.target->takesPaste && paste.text) {
        if (paste.target->keepsPaste) paste.target->text += *paste.text;
        clipboard_.targetFetches();
    }
    pastes.push_back(std::move(paste));
}

}  // namespace sim
