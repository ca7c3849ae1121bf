#pragma once
// The helper's icon in the panel's tray / status area, with its tooltip and menu.
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class TrayImage {
    idle,        // a microphone, tinted like the other icons of the tray
    recording,   // a record circle, kept red
    processing,  // a waveform, tinted like the other icons of the tray
};

struct TrayMenuItem {
    enum class Kind { action, sectionTitle, separator };
    Kind kind = Kind::action;
    std::string title;
    bool enabled = true;
    // Runs on the main thread when the user chooses the item.
    std::function<void()> action;
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Puts the icon into the tray; called once.
    virtual void install() = 0;
    // `accessibleName` names the icon for assistive technology.
    virtual void setIcon(TrayImage icon, const std::string& accessibleName) = 0;
    virtual void setTooltip(const std::string& tooltip) = 0;
    // Replaces the whole menu; items show in order, each enabled exactly as given.
    virtual void setMenu(std::vector<TrayMenuItem> items) = 0;
};

}  // namespace platform
