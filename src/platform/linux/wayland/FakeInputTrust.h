#pragma once
// On KWin the helper can type into other programs exactly while KWin offers it fake input, which
// KWin hides from every program whose desktop entry does not ask for it; it reads the entries when
// the user logs in. The prompt has nothing to ask for there, and switches the session's
// accessibility bus on, so that focus can be read, as on X11.
#include "platform/AccessibilityTrust.h"

namespace linuxlayer {

class WaylandConnection;

class FakeInputTrust final : public platform::AccessibilityTrust {
public:
    explicit FakeInputTrust(WaylandConnection& wayland) : wayland_(wayland) {}
    platform::TrustRefusal refusal() override;
    void prompt() override;

    // Whether the compositor is KWin, by a global of its own that it offers every program.
    static bool isKWin(const WaylandConnection& wayland);

private:
    WaylandConnection& wayland_;
};

}  // namespace linuxlayer
