#pragma once
// Whether the helper may synthesise keystrokes into other programs, and if not, why.
#include "platform/DesktopReport.h"

namespace platform {

// Why the helper cannot type into other programs, in the desktop's terms.
enum class InjectionRefusal {
    none,               // it can
    noDisplay,          // the helper has no connection to the display
    noSyntheticInput,   // the display takes no synthetic input (X11 without the XTEST extension)
    noVirtualKeyboard,  // the Wayland compositor offers programs no virtual keyboard
    notGranted,         // the compositor types only for programs granted at login (KWin: a desktop entry)
    noRemoteDesktop,    // GNOME's compositor gave no remote desktop session (it refused, or it is gone)
    consentNeeded,      // the desktop types for us once the user allows it in its dialog (the portal's)
};

// What the user is told about a refusal, by the backend that knows the desktop's words for it.
struct RefusalNotice {
    const char* text;  // two short lines of the capsule at most, in Russian
    Remedy needs;      // what it takes to lift the refusal
};

class InputInjection {
public:
    virtual ~InputInjection() = default;
    // Answered at once, never cached by callers: the answer can change while the helper runs.
    virtual InjectionRefusal refusal() = 0;
    bool allowed() { return refusal() == InjectionRefusal::none; }
    // The notice of a refusal this backend gave.
    virtual RefusalNotice notice(InjectionRefusal refusal) const = 0;
    // Brings up the desktop's own question that lets us type, where it asks one; nothing is awaited.
    virtual void askConsent() {}
};

}  // namespace platform
