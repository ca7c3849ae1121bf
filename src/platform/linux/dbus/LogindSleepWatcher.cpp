/*
 * Runs a handler when logind announces sleep and delays the sleep while the handler works. The
 * first successful onBeforeSleep subscribes to the signal and asks for an inhibitor; going to
 * sleep runs the handler and then drops the inhibitor, and resuming asks for a new one. Everything
 * after the subscription is driven by the event loop.
 */
#include "platform/linux/dbus/LogindSleepWatcher.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>

namespace linuxlayer {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

LogindSleepWatcher::LogindSleepWatcher() = default;

void LogindSleepWatcher::onBeforeSleep(std::function<void()> handler) {
    handler_ = std::move(handler);
    // A later call just replaces the handler. After a failed subscription watching_ is still
    // false, so the next call tries again.
    if (watching_) return;
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    watching_ =
        bus.connect(service, path, manager, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (watching_) takeInhibitor();
}

void LogindSleepWatcher::takeInhibitor() {
    // An inhibitor still held is kept, so a resume signal without a release before it takes no
    // second one.
    if (inhibitor_.isValid()) return;
    auto call = QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Диктовка") << QStringLiteral("Запись заканчивается перед сном")
         << QStringLiteral("delay");
    // Asynchronous: a slow or absent logind never holds up the start.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
        // On an error the descriptor stays invalid, and the next resume asks again.
        if (reply.isValid()) inhibitor_ = reply.value();
        done->deleteLater();
    });
}

void LogindSleepWatcher::prepareForSleep(bool sleeping) {
    if (!sleeping) {
        takeInhibitor();
        return;
    }
    if (handler_) handler_();
    // Queued behind whatever the handler posted, so the stop has finished when sleep goes on.
    QMetaObject::invokeMethod(
        this, [this] { inhibitor_ = QDBusUnixFileDescriptor(); }, Qt::QueuedConnection);
}

}  // namespace linuxlayer
