#pragma once
// The session's accessibility bus, which programs speak AT-SPI on only once it is switched on.

namespace linuxlayer {

// Asks the session to switch the bus on, so that focus can be read; nothing is awaited.
void switchOnAccessibilityBus();

}  // namespace linuxlayer
