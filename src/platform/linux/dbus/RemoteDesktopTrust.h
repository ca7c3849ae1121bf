#pragma once
// On GNOME the helper can type into other programs exactly while it has a started remote desktop
// session. Mutter gives one without asking; the portal asks the user once, in a dialog the prompt
// brings up. The prompt also switches the session's accessibility bus on, so that focus can be
// read, as on X11.
#include "platform/AccessibilityTrust.h"

namespace linuxlayer {

class RemoteDesktopSession;

class RemoteDesktopTrust final : public platform::AccessibilityTrust {
public:
    explicit RemoteDesktopTrust(RemoteDesktopSession& remote) : remote_(remote) {}
    platform::TrustRefusal refusal() override;
    void prompt() override;

private:
    RemoteDesktopSession& remote_;
};

}  // namespace linuxlayer
