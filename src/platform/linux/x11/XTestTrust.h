#pragma once
#include "platform/AccessibilityTrust.h"

namespace linuxlayer {

class XcbConnection;

// On X11 the helper can type into other programs exactly when the display offers XTest; the
// prompt switches the session's accessibility bus on, so that focus can be read.
// The display cannot lose XTest while it runs, so asking is cheap: xcb keeps the server's answer.
class XTestTrust final : public platform::AccessibilityTrust {
public:
    explicit XTestTrust(XcbConnection& x) : x_(x) {}
    platform::TrustRefusal refusal() override;
    void prompt() override;

private:
    XcbConnection& x_;
};

}  // namespace linuxlayer
