#pragma once
// Synthesised keystrokes on the simulated desktop: a paste lands in the focused element.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeySynth.h"
#include "platform/sim/SimClipboard.h"
#include "platform/sim/SimFocusReader.h"

namespace sim {

class SimKeySynth final : public platform::KeySynth {
public:
    SimKeySynth(SimClipboard& clipboard, SimFocusReader& focus) : clipboard_(clipboard), focus_(focus) {}

    struct Paste {
        std::shared_ptr<SimElement> target;  // null: nothing had the focus
        std::optional<std::string> text;     // the clipboard's plain text at that moment
    };
    std::vector<Paste> pastes;
    std::string shortcutName = "Ctrl+V";

    void sendPaste() override;
    std::string pasteShortcutName() override { return shortcutName; }

private:
    SimClipboard& clipboard_;
    SimFocusReader& focus_;
};

}  // namespace sim
