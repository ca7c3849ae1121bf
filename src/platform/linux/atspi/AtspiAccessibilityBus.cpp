#include "platform/linux/atspi/AtspiAccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace linuxlayer {

void AtspiAccessibilityBus::switchOn() {
    auto message =
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
    message << QString("org.a11y.Status") << QString("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    QDBusConnection::sessionBus().asyncCall(message);
}

}  // namespace linuxlayer
