/*
 * Plain public fields hold the callbacks and the state to show, and the three methods have empty
 * bodies, so calling them has no effect.
 */
#pragma once
// Placeholder until the status item lands: the interface the application delegate uses.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Desktop.h"

struct RecentItem {
    std::int64_t id = 0;
    std::string text;
    // Compares id and text, so a changed text under the same id makes the items unequal.
    bool operator==(const RecentItem&) const = default;
};

class StatusBarController {
public:
    explicit StatusBarController(platform::Desktop& desktop) : desktop_(desktop) {}

    std::function<void()> onToggle;
    std::function<void()> onOpenTranscripts;
    std::function<void()> onOpenSettings;
    std::function<void()> onOpenApp;

    std::vector<RecentItem> recent;
    bool isRecording = false;
    bool isProcessing = false;
    std::string hotkeyTitle;

    void install() {}
    void updateIcon() {}
    void rebuildMenu() {}

private:
    platform::Desktop& desktop_;
};
