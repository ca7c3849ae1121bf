#pragma once
// The two hotkey actions asked for from outside the helper, by a command the user runs: a key
// binding of the desktop's own that runs `dictation-helper --toggle` or `--history`.
#include <functional>

namespace platform {

enum class TriggerAction {
    toggle,   // what a press of the record hotkey does
    history,  // what a press of the transcripts hotkey does
};

class Trigger {
public:
    virtual ~Trigger() = default;
    // One handler; each request calls it on the main thread. Where the helper cannot be reached,
    // nothing is ever called.
    virtual void onRequest(std::function<void(TriggerAction)> handler) = 0;
};

}  // namespace platform
