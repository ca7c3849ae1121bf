#pragma once
// AT-SPI's bus, which the session starts for every program once its status says enabled.
#include "platform/AccessibilityBus.h"

namespace linuxlayer {

class AtspiAccessibilityBus final : public platform::AccessibilityBus {
public:
    void switchOn() override;
};

}  // namespace linuxlayer
