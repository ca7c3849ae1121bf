#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/TrayIcon.h"

namespace linuxlayer {

// The helper's tray icon: a StatusNotifierItem where a watcher runs on the session bus, an
// XEmbed icon where only a system tray does. Qt settles which of the two once, when the first
// tray icon is made, so without either host the icon waits for the first to appear.
class QtTrayIcon final : public platform::TrayIcon, private QAbstractNativeEventFilter {
public:
    QtTrayIcon();
    ~QtTrayIcon() override;

    void install() override;
    void setIcon(platform::TrayImage icon, const std::string& accessibleName) override;
    void setTooltip(const std::string& tooltip) override;
    void setMenu(std::vector<platform::TrayMenuItem> items) override;

private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
    static bool hostAvailable();
    void waitForHost();
    void create();
    void nameTrayWindow();

    platform::TrayImage icon_ = platform::TrayImage::idle;
    QString tooltip_;
    QString accessibleName_;
    QMenu menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    bool installed_ = false;
    bool filtering_ = false;
    unsigned managerAtom_ = 0;
    unsigned trayAtom_ = 0;
};

}  // namespace linuxlayer
