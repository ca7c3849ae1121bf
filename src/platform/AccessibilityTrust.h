#pragma once
// Whether the helper may read other programs' focus and synthesise keystrokes into them.

namespace platform {

class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;
    // Answered at once, never cached by callers: the answer can change while the helper runs.
    virtual bool isTrusted() = 0;
    // Shows the desktop's way of granting the trust; nothing is awaited.
    virtual void prompt() = 0;
};

}  // namespace platform
