#pragma once
// Whether the helper may read other programs' focus and synthesise keystrokes into them.

namespace platform {

// Why the helper cannot type into other programs, in the desktop's terms; the texts that tell the
// user are the components' business.
enum class TrustRefusal {
    none,               // it can
    noDisplay,          // the helper has no connection to the display
    noSyntheticInput,   // the display takes no synthetic input (X11 without the XTEST extension)
    noVirtualKeyboard,  // the Wayland compositor offers programs no virtual keyboard
    notGranted,         // the compositor types only for programs granted at login (KWin: a desktop entry)
    noRemoteDesktop,    // GNOME's compositor gave no remote desktop session (it refused, or it is gone)
    consentNeeded,      // the desktop types for us once the user allows it in its dialog (the portal's)
};

class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;
    // Answered at once, never cached by callers: the answer can change while the helper runs.
    virtual TrustRefusal refusal() = 0;
    bool isTrusted() { return refusal() == TrustRefusal::none; }
    // Shows the desktop's way of granting the trust; nothing is awaited.
    virtual void prompt() = 0;
};

}  // namespace platform
