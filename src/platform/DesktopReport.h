#pragma once
// What works on this desktop, service by service, as the desktop layer found it when it chose its
// backends: for the parent, which may show the user what is missing and what to do about it.
#include <map>
#include <string>
#include <utility>

namespace platform {

enum class Capability {
    hotkeys,    // the two system-wide hotkeys
    paste,      // the keystroke that pastes the text into the program in front
    clipboard,  // the text offered to that program, and the user's clipboard given back
    focus,      // which program, window and field have the focus
    indicator,  // the capsule over the other windows
};

// What it takes to make a capability work that does not.
enum class Remedy {
    none,     // it works
    consent,  // the user's yes in a dialog of the desktop
    setting,  // a setting the user changes (a key binding, an extension of the display)
    login,    // a new login into the session
    nothing,  // nothing the user can do on this desktop
};

struct CapabilityState {
    std::string backend;  // the backend's name, as the log gives it
    bool works = true;
    Remedy needs = Remedy::none;
    std::string message;  // what the user can do, in Russian; empty while it works

    static CapabilityState working(std::string backend) { return {std::move(backend), true, Remedy::none, {}}; }
};

using CapabilityStates = std::map<Capability, CapabilityState>;

class DesktopReport {
public:
    virtual ~DesktopReport() = default;
    // One entry per capability, as chosen at start. The paste's entry names its backend; whether
    // it may type now is InputInjection's answer, which can change while it runs.
    virtual CapabilityStates states() = 0;
};

}  // namespace platform
