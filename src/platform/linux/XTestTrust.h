#pragma once
#include "platform/AccessibilityTrust.h"

namespace linuxlayer {

// On X11 the helper can type into other programs exactly when the display offers XTest; the
// prompt switches the session's accessibility bus on, so that focus can be read.
class XTestTrust final : public platform::AccessibilityTrust {
public:
    bool isTrusted() override;
    void prompt() override;
};

}  // namespace linuxlayer
