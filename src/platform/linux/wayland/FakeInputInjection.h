#pragma once
// On KWin the helper can type into other programs exactly while KWin offers it fake input, which
// KWin hides from every program whose desktop entry does not ask for it; it reads the entries when
// the user logs in.
#include "platform/InputInjection.h"

namespace linuxlayer {

class WaylandConnection;

class FakeInputInjection final : public platform::InputInjection {
public:
    explicit FakeInputInjection(WaylandConnection& wayland) : wayland_(wayland) {}
    platform::InjectionRefusal refusal() override;
    platform::RefusalNotice notice(platform::InjectionRefusal refusal) const override;

    // Whether the compositor is KWin, by a global of its own that it offers every program.
    static bool isKWin(const WaylandConnection& wayland);

    static constexpr platform::RefusalNotice kNotGrantedNotice{
        "KWin разрешит нажатия после установки ярлыка помощника и нового входа в сеанс.", platform::Remedy::login};

private:
    WaylandConnection& wayland_;
};

}  // namespace linuxlayer
