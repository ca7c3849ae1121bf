#pragma once
// On GNOME the helper can type into other programs exactly while mutter gives it a started remote
// desktop session, which it does without asking the user. The prompt has nothing to ask for there,
// and switches the session's accessibility bus on, so that focus can be read, as on X11.
#include "platform/AccessibilityTrust.h"

namespace linuxlayer {

class MutterRemoteDesktop;

class MutterTrust final : public platform::AccessibilityTrust {
public:
    explicit MutterTrust(MutterRemoteDesktop& remote) : remote_(remote) {}
    platform::TrustRefusal refusal() override;
    void prompt() override;

private:
    MutterRemoteDesktop& remote_;
};

}  // namespace linuxlayer
