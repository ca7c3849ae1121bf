/*
 * Turns method calls arriving over the session bus into calls of one stored handler. The first
 * onRequest() stores the handler and then publishes, in a fixed order: object, signal connection,
 * name request. The name is gained by one of two paths, an immediate grant or a later
 * serviceRegistered signal, and both end in acquired(). The two flags only go from false to true:
 * tried_ limits publishing to one attempt, owned_ limits the log to one line.
 */
#include "platform/linux/dbus/SessionBusTrigger.h"

#include <string>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include "Log.h"
#include "platform/linux/dbus/TriggerBus.h"

namespace linuxlayer {

namespace {

std::string serviceName() { return triggerbus::service.toStdString(); }

}  // namespace

SessionBusTrigger::SessionBusTrigger() = default;

SessionBusTrigger::~SessionBusTrigger() {
    // Without a first handler nothing was asked of the bus, so there is nothing to give back.
    if (!tried_) return;
    // Out of the queue too, where the name still belongs to another helper.
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) bus.interface()->unregisterService(triggerbus::service);
}

void SessionBusTrigger::onRequest(std::function<void(platform::TriggerAction)> handler) {
    handler_ = std::move(handler);
    // A later call only swaps the handler; a publish() that failed is not repeated.
    if (tried_) return;
    tried_ = true;
    publish();
}

void SessionBusTrigger::publish() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Diag::log("триггер: нет сеансовой шины D-Bus — команды --toggle и --history до помощника не дойдут");
        return;
    }
    // The object first: a command that sees the name finds the methods behind it.
    if (!bus.registerObject(triggerbus::path, triggerbus::interface, this, QDBusConnection::ExportScriptableSlots)) {
        Diag::log("триггер: объект " + triggerbus::path.toStdString() + " на сеансовой шине уже занят");
        return;
    }
    // Connected before asking, so that the name coming out of the queue is never missed.
    connect(bus.interface(), &QDBusConnectionInterface::serviceRegistered, this, &SessionBusTrigger::acquired);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        triggerbus::service, QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        Diag::log("триггер: имя " + serviceName() + " не получено: " + reply.error().message().toStdString());
    } else if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        acquired(triggerbus::service);
    } else {
        Diag::log("триггер: имя " + serviceName() +
                  " у другого запущенного помощника — команды --toggle и --history достаются ему; этот получит их, "
                  "когда тот завершится");
    }
}

void SessionBusTrigger::acquired(const QString& name) {
    // The signal also reports other names this connection gains, and can repeat a grant already
    // taken from the reply.
    if (name != triggerbus::service || owned_) return;
    owned_ = true;
    Diag::log("триггер: команды --toggle и --history приходят по сеансовой шине, имя " + serviceName());
}

void SessionBusTrigger::Toggle() { request(platform::TriggerAction::toggle); }

void SessionBusTrigger::History() { request(platform::TriggerAction::history); }

void SessionBusTrigger::request(platform::TriggerAction action) {
    // Calling an empty std::function throws, so without a handler the request is dropped.
    if (handler_) handler_(action);
}

}  // namespace linuxlayer
