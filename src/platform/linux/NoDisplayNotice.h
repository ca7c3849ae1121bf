#pragma once
// What every display's input backend tells the user when the helper has no connection to it.
#include "platform/InputInjection.h"

namespace linuxlayer {

inline constexpr platform::RefusalNotice kNoDisplayNotice{
    "Нет связи с дисплеем, поэтому нажать клавиши за вас не получится.", platform::Remedy::nothing};

}  // namespace linuxlayer
