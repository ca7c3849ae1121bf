/*
 * Checks for the XTest extension on a short-lived connection of its own, and asks the session bus
 * to switch accessibility on. The two are independent: prompt does not change what isTrusted
 * reports.
 */
#include "platform/linux/XTestTrust.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace linuxlayer {

bool XTestTrust::isTrusted() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool present = false;
    if (!xcb_connection_has_error(connection)) {
        // The reply belongs to the connection's cache: it must not be freed, and must be read
        // before the disconnect.
        const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection, &xcb_test_id);
        present = reply != nullptr && reply->present != 0;
    }
    xcb_disconnect(connection);
    return present;
}

void XTestTrust::prompt() {
    auto message = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                  "org.freedesktop.DBus.Properties", "Set");
    message << QString("org.a11y.Status") << QString("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    // Sent without waiting; the reply is not looked at.
    QDBusConnection::sessionBus().asyncCall(message);
}

}  // namespace linuxlayer
