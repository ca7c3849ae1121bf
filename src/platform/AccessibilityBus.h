#pragma once
// The session's accessibility bus, which programs tell their focus on only once it is switched on.

namespace platform {

class AccessibilityBus {
public:
    virtual ~AccessibilityBus() = default;
    // Asks the session to switch the bus on, so that focus can be read; nothing is awaited.
    virtual void switchOn() = 0;
};

}  // namespace platform
