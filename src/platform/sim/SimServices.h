#pragma once
// Small services of the simulated desktop that a test sets and reads directly.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/AccessibilityBus.h"
#include "platform/AudioDevices.h"
#include "platform/DesktopReport.h"
#include "platform/InputInjection.h"
#include "platform/SleepWatcher.h"
#include "platform/StateJournal.h"
#include "platform/Termination.h"
#include "platform/Trigger.h"

namespace sim {

class SimInjection final : public platform::InputInjection {
public:
    bool mayType = true;
    // Why it may not, and what the user is told, while it may not.
    platform::InjectionRefusal reason = platform::InjectionRefusal::noSyntheticInput;
    platform::RefusalNotice told{"Симулятор не принимает нажатий от программ.", platform::Remedy::setting};
    int consentAsks = 0;
    platform::InjectionRefusal refusal() override { return mayType ? platform::InjectionRefusal::none : reason; }
    platform::RefusalNotice notice(platform::InjectionRefusal /*refusal*/) const override { return told; }
    void askConsent() override { ++consentAsks; }
};

class SimAccessibilityBus final : public platform::AccessibilityBus {
public:
    int switchOns = 0;
    void switchOn() override { ++switchOns; }
};

class SimTermination final : public platform::Termination {
public:
    void onRequest(std::function<void()> handler) override { handler_ = std::move(handler); }
    // What a signal does: the request reaches the main thread.
    void request() {
        if (handler_) handler_();
    }

private:
    std::function<void()> handler_;
};

class SimSleep final : public platform::SleepWatcher {
public:
    void onBeforeSleep(std::function<void()> handler) override { handler_ = std::move(handler); }
    void goToSleep() {
        if (handler_) handler_();
    }

private:
    std::function<void()> handler_;
};

// What the user's own key binding sends through the desktop.
class SimTrigger final : public platform::Trigger {
public:
    void onRequest(std::function<void(platform::TriggerAction)> handler) override { handler_ = std::move(handler); }
    void request(platform::TriggerAction action) {
        if (handler_) handler_(action);
    }

private:
    std::function<void(platform::TriggerAction)> handler_;
};

class SimAudioDevices final : public platform::AudioDevices {
public:
    std::vector<platform::AudioSourceInfo> list{{"vmic", "Встроенный микрофон", 1}};
    std::vector<platform::AudioSourceInfo> sources() override { return list; }
    bool sourceExists(const std::string& uid) override {
        for (const auto& s : list) {
            if (s.uid == uid) return true;
        }
        return false;
    }
};

// The journal as a record that outlives one helper: a test hands it to the next run.
class SimStateJournal final : public platform::StateJournal {
public:
    std::optional<std::string> record;
    bool writable = true;
    std::optional<std::string> read() override { return record; }
    bool write(const std::string& text) override {
        if (writable) record = text;
        return writable;
    }
    void clear() override { record.reset(); }
};

// What the simulated desktop says works: everything, until a test says otherwise.
class SimDesktopReport final : public platform::DesktopReport {
public:
    platform::CapabilityStates entries{{platform::Capability::hotkeys, platform::CapabilityState::working("sim")},
                                       {platform::Capability::paste, platform::CapabilityState::working("sim")},
                                       {platform::Capability::clipboard, platform::CapabilityState::working("sim")},
                                       {platform::Capability::focus, platform::CapabilityState::working("sim")},
                                       {platform::Capability::indicator, platform::CapabilityState::working("sim")}};
    platform::CapabilityStates states() override { return entries; }
};

}  // namespace sim
