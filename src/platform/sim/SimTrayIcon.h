#pragma once
// The tray icon of the simulated desktop: keeps what it was told, and lets a test choose
// menu items.
#include <string>
#include <vector>

#include "platform/TrayIcon.h"

namespace sim {

class SimTrayIcon final : public platform::TrayIcon {
public:
    int installs = 0;
    platform::TrayImage icon = platform::TrayImage::idle;
    std::string accessibleName;
    std::string tooltip;
    std::vector<platform::TrayMenuItem> menu;
    int iconChanges = 0;
    int menuChanges = 0;

    void install() override { ++installs; }
    void setIcon(platform::TrayImage newIcon, const std::string& name) override {
        icon = newIcon;
        accessibleName = name;
        ++iconChanges;
    }
    void setTooltip(const std::string& text) override { tooltip = text; }
    void setMenu(std::vector<platform::TrayMenuItem> items) override {
        menu = std::move(items);
        ++menuChanges;
    }

    // The user chooses the first enabled item with this title; false when there is none.
    bool choose(const std::string& title) {
        for (const auto& item : menu) {
            if (item.title == title && item.enabled && item.action) {
                const auto action = item.action;  // the action may replace the menu
                action();
                return true;
            }
        }
        return false;
    }
};

}  // namespace sim
