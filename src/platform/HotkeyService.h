#pragma once
// System-wide key combinations, registered under an id; their presses are reported with that id.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Keys.h"
#include "platform/Result.h"

namespace platform {

using HotkeyRef = std::uint64_t;

// The number a refusal's warning shows. An X server's refusals carry its own error code, which
// passes through as it is; the other desktops give the code of the X error of the same meaning,
// so that the warning reads the same whichever desktop the helper runs on.
enum class HotkeyStatus : std::int32_t {
    unexplained = 0,  // a desktop that says why in unavailableText
    gone = -1,        // no display, or the desktop's service has left
    refused = 1,      // the service said no (BadRequest)
    noSuchKey = 2,    // no key of the keyboard makes the combination (BadValue)
    taken = 10,       // another client holds it (BadAccess)
};

struct HotkeyRefusal {
    enum class Kind {
        taken,     // another program, the system, or another id of ours holds the combination
        declined,  // the user refused it where the desktop asked them (a portal's dialog)
        failed,    // any other refusal
    };
    Kind kind = Kind::failed;
    HotkeyStatus status = HotkeyStatus::unexplained;
};

// What a desktop that asks the user answers about a registration after registerHotkey has
// returned its ref, maybe minutes later: the user gave the action another trigger, or none.
struct HotkeyLateAnswer {
    HotkeyRef ref = 0;
    // Refused: the ref holds nothing any more and needs no unregistering.
    std::optional<HotkeyRefusal> refusal;
    // Otherwise the trigger the user chose, in the desktop's own words (empty where it shows
    // none, and the user binds it in the desktop's settings).
    std::string trigger;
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
    // One handler for late answers, on the main thread; desktops that answer at once never call it.
    // (By value like onPress, for the backends that keep it.)
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void onLateAnswer(std::function<void(const HotkeyLateAnswer&)> /*handler*/) {}
    // Where the desktop takes no hotkeys from any program, and refuses every registration: why,
    // and what the user can do instead, in Russian. Empty elsewhere.
    virtual std::string unavailableText() const { return {}; }
};

}  // namespace platform
