#include "platform/linux/x11/XTestTrust.h"

#include "platform/linux/x11/XcbConnection.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace linuxlayer {

platform::TrustRefusal XTestTrust::refusal() {
    if (!x_.usable()) return platform::TrustRefusal::noDisplay;
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(x_.connection(), &xcb_test_id);
    return reply != nullptr && reply->present != 0 ? platform::TrustRefusal::none
                                                   : platform::TrustRefusal::noSyntheticInput;
}

void XTestTrust::prompt() {
    auto message =
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
    message << QString("org.a11y.Status") << QString("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    QDBusConnection::sessionBus().asyncCall(message);
}

}  // namespace linuxlayer
