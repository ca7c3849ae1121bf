#pragma once
// The system-wide hotkey service of the simulated desktop. A test marks combinations as held by
// other programs or as refused, presses keys, and reads what is registered.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/HotkeyService.h"

namespace sim {

class SimHotkeyService final : public platform::HotkeyService {
public:
    using Combination = std::pair<platform::Key, platform::Modifiers>;

    struct Registration {
        std::uint32_t id = 0;
        Combination combination;
    };

    // Held by another program: registering answers `taken`.
    std::set<Combination> takenByOthers;
    // Refused with this status.
    std::map<Combination, std::int32_t> refusals;

    platform::Result<platform::HotkeyRef, platform::HotkeyRefusal> registerHotkey(
        std::uint32_t id, platform::Key key, platform::Modifiers modifiers) override;
    void unregisterHotkey(platform::HotkeyRef ref) override;
    void onPress(std::function<void(std::uint32_t id)> handler) override { handler_ = std::move(handler); }
    void onLateAnswer(std::function<void(const platform::HotkeyLateAnswer&)> handler) override {
        lateHandler_ = std::move(handler);
    }

    // The user presses a combination: reported when something of ours holds it.
    void press(platform::Key key, platform::Modifiers modifiers);
    // A press event with an arbitrary id, as a foreign registration would deliver it.
    void deliver(std::uint32_t id);

    // The desktop answers late about the registration of `id`, as a portal's dialog does: with a
    // refusal, which drops the registration, or with the trigger the user chose.
    void answerLate(std::uint32_t id, const std::optional<platform::HotkeyRefusal>& refusal,
                    const std::string& trigger);

    // The combination registered under `id`, if any.
    std::optional<Combination> registered(std::uint32_t id) const;
    const std::map<platform::HotkeyRef, Registration>& registrations() const { return registrations_; }
    int registerCalls = 0;
    int unregisterCalls = 0;

private:
    bool isHeld(const Combination& combination) const;

    std::function<void(std::uint32_t)> handler_;
    std::function<void(const platform::HotkeyLateAnswer&)> lateHandler_;
    std::map<platform::HotkeyRef, Registration> registrations_;
    platform::HotkeyRef nextRef_ = 1;
};

}  // namespace sim
