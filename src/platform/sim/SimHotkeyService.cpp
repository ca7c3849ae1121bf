/*
 * Keeps hotkey registrations in a map keyed by a rising reference and refuses those a test has
 * marked. A successful registration can later be confirmed or dropped through answerLate().
 * Presses look up the combination and reach the handler with the registration's id, not its
 * reference.
 */
#include "platform/sim/SimHotkeyService.h"

#include <algorithm>

namespace sim {

platform::Result<platform::HotkeyRef, platform::HotkeyRefusal> SimHotkeyService::registerHotkey(
    std::uint32_t id, platform::Key key, platform::Modifiers modifiers) {
    using Kind = platform::HotkeyRefusal::Kind;
    // Refused attempts count as well.
    ++registerCalls;
    const Combination combination{key, modifiers};
    // Our own other id counts as holding it too, as on the real desktop.
    if (takenByOthers.contains(combination) || isHeld(combination)) {
        // Checked before `refusals`, so a combination in both answers `taken`.
        return platform::failure(platform::HotkeyRefusal{Kind::taken, platform::HotkeyStatus::taken});
    }
    if (const auto refusal = refusals.find(combination); refusal != refusals.end()) {
        return platform::failure(
            platform::HotkeyRefusal{Kind::failed, static_cast<platform::HotkeyStatus>(refusal->second)});
    }
    // References start at 1 and are not reused after unregistering, so an old one cannot remove a
    // newer registration.
    const platform::HotkeyRef ref = nextRef_++;
    registrations_[ref] = {id, combination};
    return ref;
}

void SimHotkeyService::unregisterHotkey(platform::HotkeyRef ref) {
    ++unregisterCalls;
    // An unknown reference removes nothing, yet the call is counted.
    registrations_.erase(ref);
}

void SimHotkeyService::answerLate(std::uint32_t id, const std::optional<platform::HotkeyRefusal>& refusal,
                                  const std::string& trigger) {
    // The map is ordered by reference, so if an id was registered twice the older registration is
    // answered.
    const auto it = std::find_if(registrations_.begin(), registrations_.end(),
                                 [id](const auto& registration) { return registration.second.id == id; });
    if (it == registrations_.end()) return;
    // Built before the erase, which would invalidate `it`. The handler then runs with a refused
    // registration already gone.
    const platform::HotkeyLateAnswer answer{it->first, refusal, trigger};
    if (refusal) registrations_.erase(it);
    if (lateHandler_) lateHandler_(answer);
}

void SimHotkeyService::press(platform::Key key, platform::Modifiers modifiers) {
    for (const auto& [ref, registration] : registrations_) {
        if (registration.combination == Combination{key, modifiers}) deliver(registration.id);
    }
}

void SimHotkeyService::deliver(std::uint32_t id) {
    if (handler_) handler_(id);
}

bool SimHotkeyService::isHeld(const Combination& combination) const {
    return std::ranges::any_of(registrations_,
                               [&](const auto& entry) { return entry.second.combination == combination; });
}

std::optional<SimHotkeyService::Combination> SimHotkeyService::registered(std::uint32_t id) const {
    for (const auto& [ref, registration] : registrations_) {
        if (registration.id == id) return registration.combination;
    }
    return std::nullopt;
}

}  // namespace sim
