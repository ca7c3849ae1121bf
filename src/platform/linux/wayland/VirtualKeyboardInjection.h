#pragma once
// On a wlroots compositor the helper can type into other programs exactly while the compositor
// offers virtual keyboards, which it grants any client without asking the user.
#include "platform/InputInjection.h"

namespace linuxlayer {

class WaylandConnection;

class VirtualKeyboardInjection final : public platform::InputInjection {
public:
    explicit VirtualKeyboardInjection(WaylandConnection& wayland) : wayland_(wayland) {}
    platform::InjectionRefusal refusal() override;
    platform::RefusalNotice notice(platform::InjectionRefusal refusal) const override;

    // Whether this compositor offers virtual keyboards now.
    static bool offered(const WaylandConnection& wayland);

    static constexpr platform::RefusalNotice kNoVirtualKeyboardNotice{
        "Композитор не даёт программам нажимать клавиши: нет виртуальной клавиатуры.", platform::Remedy::nothing};

private:
    WaylandConnection& wayland_;
};

}  // namespace linuxlayer
