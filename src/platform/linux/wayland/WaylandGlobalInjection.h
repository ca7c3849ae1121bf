#pragma once
// On Wayland the helper can type into other programs exactly while the compositor offers the
// global it types through. The global list follows the compositor's announcements, so one it
// withdraws is seen at the next question.
#include "platform/InputInjection.h"

namespace linuxlayer {

class WaylandConnection;

// The global the helper types through, and what the user is told while the compositor offers none.
struct InjectionGlobal {
    const char* name;
    platform::InjectionRefusal missing;
    platform::RefusalNotice notice;
};

class WaylandGlobalInjection final : public platform::InputInjection {
public:
    WaylandGlobalInjection(WaylandConnection& wayland, const InjectionGlobal& global)
        : wayland_(wayland), global_(global) {}
    platform::InjectionRefusal refusal() override;
    platform::RefusalNotice notice(platform::InjectionRefusal refusal) const override;

private:
    WaylandConnection& wayland_;
    InjectionGlobal global_;
};

}  // namespace linuxlayer
