#include "platform/linux/dbus/TriggerCommand.h"

#include <cstdio>
#include <string>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include "platform/linux/dbus/TriggerBus.h"

namespace linuxlayer {

namespace {

int refuse(const std::string& why) {
    std::fprintf(stderr, "dictation-helper: %s\n", why.c_str());
    return 1;
}

}  // namespace

int sendTrigger(platform::TriggerAction action, int& argc, char** argv) {
    const QCoreApplication app(argc, argv);  // what QtDBus builds on; it opens nothing of the desktop
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return refuse("нет сеансовой шины D-Bus — не найти помощник диктовки");
    // Asked first, so that the usual answer is not an error: QtDBus's thread goes on handling an
    // error reply after the call has returned, and complains on standard error when the process
    // ends under it.
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(triggerbus::service);
    if (running.isValid() && !running.value()) return refuse("помощник диктовки не запущен");
    auto call = QDBusMessage::createMethodCall(triggerbus::service, triggerbus::path, triggerbus::interface,
                                               triggerbus::method(action));
    // The helper is started by its parent, never by the bus.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call);
    if (reply.type() == QDBusMessage::ReplyMessage) return 0;
    // The helper may have ended since: the bus answers a name nobody owns with NameHasNoOwner when
    // it is not to start one, which Qt has no value for, and with ServiceUnknown otherwise.
    const QDBusError error(reply);
    if (error.type() == QDBusError::ServiceUnknown ||
        error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return refuse("помощник диктовки не запущен");
    }
    return refuse("помощник диктовки не ответил: " + error.message().toStdString());
}

}  // namespace linuxlayer
