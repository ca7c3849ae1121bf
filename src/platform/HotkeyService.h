#pragma once
// System-wide key combinations, registered under an id; their presses are reported with that id.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Keys.h"
#include "platform/Result.h"

namespace platform {

using HotkeyRef = std::uint64_t;

struct HotkeyRefusal {
    enum class Kind {
        taken,   // another program, the system, or another id of ours holds the combination
        failed,  // any other refusal
    };
    Kind kind = Kind::failed;
    std::int32_t status = 0;  // the service's own error code
};

class HotkeyService {
public:
    virtual ~HotkeyService() = default;
    virtual Result<HotkeyRef, HotkeyRefusal> registerHotkey(std::uint32_t id, Key key, Modifiers modifiers) = 0;
    // Unknown or released refs are ignored.
    virtual void unregisterHotkey(HotkeyRef ref) = 0;
    // One handler; each press of a registered combination calls it on the main thread with the
    // id it was registered under. Releases are not reported.
    virtual void onPress(std::function<void(std::uint32_t id)> handler) = 0;
    // What the hotkey of `id` does, in the user's words, for desktops that list every program's
    // hotkeys in their own settings (KDE Plasma's); the others have nowhere to show it. Called
    // before the id's first registration.
    virtual void describe(std::uint32_t /*id*/, const std::string& /*title*/) {}
};

}  // namespace platform
