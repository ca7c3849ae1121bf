#pragma once
// On a wlroots compositor the helper types through virtual keyboards, which the compositor grants
// any client without asking the user.
#include "platform/InputInjection.h"
#include "platform/linux/wayland/WaylandGlobalInjection.h"

namespace linuxlayer {

inline constexpr platform::RefusalNotice kNoVirtualKeyboardNotice{
    "Композитор не даёт программам нажимать клавиши: нет виртуальной клавиатуры.", platform::Remedy::nothing};

InjectionGlobal virtualKeyboardGlobal();

}  // namespace linuxlayer
