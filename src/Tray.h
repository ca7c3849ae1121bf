#pragma once
// The helper's tray icon: an icon that follows the dictation, a tooltip naming the record
// hotkey, and a menu to start or stop, copy a recent transcript, or open the parent's windows.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Phase.h"
#include "platform/Desktop.h"

struct RecentItem {
    std::int64_t id = 0;
    std::string text;
    bool operator==(const RecentItem&) const = default;
};

class Tray {
public:
    // How many recent transcripts the menu lists, and how many characters of each.
    static constexpr size_t recentShown = 3;
    static constexpr size_t titleClusters = 48;

    explicit Tray(platform::Desktop& desktop);
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    std::function<void()> onToggle;
    std::function<void()> onOpenTranscripts;
    std::function<void()> onOpenSettings;
    std::function<void()> onOpenApp;

    std::vector<RecentItem> recent;
    Phase phase = Phase::idle;
    std::string hotkeyTitle = "Alt+Пробел";

    // Puts the icon into the tray once and draws it.
    void install();
    // Icon and tooltip from the fields as they are now.
    void updateIcon();
    // A new menu from the fields as they are now.
    void rebuildMenu();

    // A recent transcript's menu title: the text when it has at most 48 user-perceived
    // characters, else its first 48 and "…".
    static std::string recentTitle(const std::string& text);

private:
    void copyRecent(const std::string& text);
    // A menu action that fires `callback` if it is set when chosen, and nothing once this is gone.
    std::function<void()> fire(std::function<void()> Tray::*callback);

    platform::TrayIcon& icon_;
    platform::Clipboard& clipboard_;
    bool installed_ = false;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
