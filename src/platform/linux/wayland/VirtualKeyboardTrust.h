#pragma once
// On a wlroots compositor the helper can type into other programs exactly while the compositor
// offers virtual keyboards, which it grants any client without asking the user; the prompt has
// nothing to ask for there, and switches the session's accessibility bus on, so that focus can
// be read, as on X11.
#include "platform/AccessibilityTrust.h"

namespace linuxlayer {

class WaylandConnection;

class VirtualKeyboardTrust final : public platform::AccessibilityTrust {
public:
    explicit VirtualKeyboardTrust(WaylandConnection& wayland) : wayland_(wayland) {}
    platform::TrustRefusal refusal() override;
    void prompt() override;

    // Whether this compositor offers virtual keyboards now.
    static bool offered(const WaylandConnection& wayland);

private:
    WaylandConnection& wayland_;
};

}  // namespace linuxlayer
