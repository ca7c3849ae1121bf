#include "platform/sim/SimHotkeyService.h"

#include <algorithm>

namespace sim {

platform::HotkeyRegistration SimHotkeyService::registerHotkey(std::uint32_t id, std::uint32_t macKeyCode,
                                                              std::uint32_t carbonModifiers) {
    using Outcome = platform::HotkeyRegistration::Outcome;
    ++registerCalls;
    const Combination combination{macKeyCode, carbonModifiers};
    // Our own other id counts as holding it too, as on the real desktop.
    if (takenByOthers.contains(combination) || isHeld(combination)) return {Outcome::taken, 10, 0};
    if (const auto refusal = refusals.find(combination); refusal != refusals.end()) {
        return {Outcome::failed, refusal->second, 0};
    }
    const platform::HotkeyRef ref = nextRef_++;
    registrations_[ref] = {id, combination};
    return {Outcome::ok, 0, ref};
}

void SimHotkeyService::unregisterHotkey(platform::HotkeyRef ref) {
    ++unregisterCalls;
    registrations_.erase(ref);
}

void SimHotkeyService::press(std::uint32_t macKeyCode, std::uint32_t carbonModifiers) {
    for (const auto& [ref, registration] : registrations_) {
        if (registration.combination == Combination{macKeyCode, carbonModifiers}) deliver(registration.id);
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
