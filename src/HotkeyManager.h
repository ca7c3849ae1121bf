#pragma once
// Placeholder until global hotkeys land: the interface the application delegate uses.
#include <functional>
#include <string>
#include <vector>

#include "Config.h"
#include "platform/Desktop.h"

class HotkeyManager {
public:
    explicit HotkeyManager(platform::Desktop& desktop) : desktop_(desktop) {}

    std::function<void()> onRecordToggle;
    std::function<void()> onHistory;

    void installHandler() {}
    std::vector<std::string> apply(const HotkeySpec&, const HotkeySpec&) { return {}; }
    void unregister(int) {}

private:
    platform::Desktop& desktop_;
};
