#pragma once
// On KWin the helper types through fake input, which KWin hides from every program whose desktop
// entry does not ask for it; it reads the entries when the user logs in.
#include "platform/InputInjection.h"
#include "platform/linux/wayland/WaylandGlobalInjection.h"

namespace linuxlayer {

inline constexpr platform::RefusalNotice kNotGrantedNotice{
    "KWin разрешит нажатия после установки ярлыка помощника и нового входа в сеанс.", platform::Remedy::login};

InjectionGlobal fakeInputGlobal();
// Whether the compositor is KWin, by a global of its own that it offers every program.
bool isKWin(const WaylandConnection& wayland);

}  // namespace linuxlayer
