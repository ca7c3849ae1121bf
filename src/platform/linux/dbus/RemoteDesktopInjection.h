#pragma once
// On GNOME the helper can type into other programs exactly while it has a started remote desktop
// session. Mutter gives one without asking; the portal asks the user once, in a dialog that
// askConsent brings up.
#include "platform/InputInjection.h"

namespace linuxlayer {

class RemoteDesktopSession;

class RemoteDesktopInjection final : public platform::InputInjection {
public:
    explicit RemoteDesktopInjection(RemoteDesktopSession& remote) : remote_(remote) {}
    platform::InjectionRefusal refusal() override;
    platform::RefusalNotice notice(platform::InjectionRefusal refusal) const override;
    void askConsent() override;

    static constexpr platform::RefusalNotice kNoSessionNotice{
        "GNOME не дал сеанс удалённого управления: нажать клавиши за вас не получится.", platform::Remedy::nothing};
    static constexpr platform::RefusalNotice kConsentNotice{
        "Разрешите помощнику управлять вводом: GNOME спросит об этом один раз.", platform::Remedy::consent};

private:
    RemoteDesktopSession& remote_;
};

}  // namespace linuxlayer
