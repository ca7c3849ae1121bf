#include "platform/linux/qt/QtTrayIcon.h"

#include <xcb/xcb.h>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPalette>

#include "platform/linux/qt/TrayImages.h"
#include "platform/linux/x11/X11PanelSupport.h"

namespace linuxlayer {

namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

bool statusNotifierHostRegistered() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcherName)) return false;
    auto get = QDBusMessage::createMethodCall(watcherName, QStringLiteral("/StatusNotifierWatcher"),
                                              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherName << QStringLiteral("IsStatusNotifierHostRegistered");
    QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 1000);
    return reply.isValid() && reply.value().variant().toBool();
}

}  // namespace

QtTrayIcon::QtTrayIcon() = default;

QtTrayIcon::~QtTrayIcon() {
    if (filtering_) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool QtTrayIcon::hostAvailable() {
    return statusNotifierHostRegistered() || x11panel::selectionHasOwner("_NET_SYSTEM_TRAY_S0");
}

void QtTrayIcon::install() {
    if (installed_) return;
    installed_ = true;
    if (hostAvailable())
        create();
    else
        waitForHost();
}

void QtTrayIcon::waitForHost() {
    watcher_ = std::make_unique<QDBusServiceWatcher>(watcherName, QDBusConnection::sessionBus(),
                                                     QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, watcher_.get(), [this] {
        // The watcher may register its host a moment after its name: ask again on the next turn.
        QMetaObject::invokeMethod(
            watcher_.get(),
            [this] {
                if (!tray_ && hostAvailable()) create();
            },
            Qt::QueuedConnection);
    });
    // A system tray announces itself with a MANAGER message to the root window.
    managerAtom_ = x11panel::internAtom("MANAGER");
    trayAtom_ = x11panel::internAtom("_NET_SYSTEM_TRAY_S0");
    if (managerAtom_ && trayAtom_) {
        x11panel::watchRootClientMessages();
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtering_ = true;
    }
}

bool QtTrayIcon::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (tray_ || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->type == managerAtom_ && client->data.data32[1] == trayAtom_) {
        QMetaObject::invokeMethod(
            &menu_,
            [this] {
                if (!tray_) create();
            },
            Qt::QueuedConnection);
    }
    return false;
}

void QtTrayIcon::create() {
    watcher_.reset();
    tray_ = std::make_unique<QSystemTrayIcon>();
    tray_->setIcon(trayImage(icon_, QApplication::palette().color(QPalette::WindowText)));
    tray_->setToolTip(tooltip_);
    tray_->setContextMenu(&menu_);
    // The icon is all the helper shows, so every click on it presents the menu. An XEmbed tray
    // hands the left click to the program and the right one to Qt, which already opened the
    // menu; a StatusNotifierItem host may send any click as an activation.
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, &menu_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::DoubleClick || menu_.isVisible()) return;
                         menu_.popup(QCursor::pos());
                     });
    tray_->show();
    nameTrayWindow();
}

void QtTrayIcon::nameTrayWindow() {
    // QSystemTrayIcon has no accessible name of its own. An XEmbed icon is a window of Qt's,
    // found among the top-level widgets, and takes the name as its accessible name and title. A
    // StatusNotifierItem has no window: Qt gives it the program's name as title, and the
    // tooltip set here.
    if (accessibleName_.isEmpty()) return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") != 0) continue;
        widget->setAccessibleName(accessibleName_);
        widget->setWindowTitle(accessibleName_);
    }
}

void QtTrayIcon::setIcon(platform::TrayImage icon, const std::string& accessibleName) {
    icon_ = icon;
    accessibleName_ = QString::fromStdString(accessibleName);
    if (!tray_) return;
    tray_->setIcon(trayImage(icon_, QApplication::palette().color(QPalette::WindowText)));
    nameTrayWindow();
}

void QtTrayIcon::setTooltip(const std::string& tooltip) {
    tooltip_ = QString::fromStdString(tooltip);
    if (tray_) tray_->setToolTip(tooltip_);
}

void QtTrayIcon::setMenu(std::vector<platform::TrayMenuItem> items) {
    // A transcript may hold "&", which Qt would take for a shortcut mark.
    auto title = [](const std::string& text) {
        return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    menu_.clear();
    for (auto& item : items) {
        switch (item.kind) {
            case platform::TrayMenuItem::Kind::separator: menu_.addSeparator(); break;
            case platform::TrayMenuItem::Kind::sectionTitle:
                menu_.addAction(title(item.title))->setEnabled(false);
                break;
            case platform::TrayMenuItem::Kind::action: {
                QAction* action = menu_.addAction(title(item.title));
                action->setEnabled(item.enabled);
                // Queued: the menu may be rebuilt by the action itself.
                QObject::connect(action, &QAction::triggered, &menu_, [run = std::move(item.action), menu = &menu_] {
                    if (run) QMetaObject::invokeMethod(menu, run, Qt::QueuedConnection);
                });
                break;
            }
        }
    }
}

}  // namespace linuxlayer
