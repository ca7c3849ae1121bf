#pragma once
// System-wide key combinations, registered under an id; their presses are reported with that id.
#include <cstdint>
#include <functional>

namespace platform {

using HotkeyRef = std::uint64_t;

struct HotkeyRegistration {
    enum class Outcome {
        ok,      // `ref` holds the registration
        taken,   // another program, the system, or another id of ours holds the combination
        failed,  // any other refusal; `status` is the service's own error code
    };
    Outcome outcome = Outcome::failed;
    std::int32_t status = 0;
    HotkeyRef ref = 0;
};

class HotkeyService {
public:
    virtual ~HotkeyService() = default;
    // `macKeyCode` is a macOS virtual key code, `carbonModifiers` a Carbon modifier mask; the
    // service maps both to its own keys and modifiers.
    virtual HotkeyRegistration registerHotkey(std::uint32_t id, std::uint32_t macKeyCode,
                                              std::uint32_t carbonModifiers) = 0;
    // Unknown or released refs are ignored.
    virtual void unregisterHotkey(HotkeyRef ref) = 0;
    // One handler; each press of a registered combination calls it on the main thread with the
    // id it was registered under. Releases are not reported.
    virtual void onPress(std::function<void(std::uint32_t id)> handler) = 0;
};

}  // namespace platform
