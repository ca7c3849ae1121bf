#include "platform/linux/gnome/MutterRemoteDesktop.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>

#include "Log.h"

namespace linuxlayer {

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString kInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kSessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
// Mutter answers at once; a mutter that does not is stuck, and the helper must not be.
constexpr int kCallTimeoutMs = 2000;

std::string described(const QDBusMessage& reply) {
    return (reply.errorName() + ": " + reply.errorMessage()).toStdString();
}

}  // namespace

bool MutterRemoteDesktop::offered() {
    const auto* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(kService).value();
}

const QString& MutterRemoteDesktop::sessionInterface() { return kSessionInterface; }

MutterRemoteDesktop::MutterRemoteDesktop() : bus_(QDBusConnection::sessionBus()) {}

MutterRemoteDesktop::~MutterRemoteDesktop() {
    if (path_.isEmpty()) return;
    bus_.call(QDBusMessage::createMethodCall(kService, path_, kSessionInterface, QStringLiteral("Stop")), QDBus::Block,
              kCallTimeoutMs);
}

void MutterRemoteDesktop::onStarted(std::function<void(const QString&)> started) {
    started_.push_back(std::move(started));
}

void MutterRemoteDesktop::onClosed(std::function<void()> closed) { closed_.push_back(std::move(closed)); }

bool MutterRemoteDesktop::ready() { return !path_.isEmpty() || start(); }

bool MutterRemoteDesktop::start() {
    const auto created = bus_.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, "CreateSession"),
                                   QDBus::Block, kCallTimeoutMs);
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        if (!failureSaid_) Diag::log("gnome: сеанс удалённого управления не создан: " + described(created));
        failureSaid_ = true;
        return false;
    }
    const auto path = created.arguments().at(0).value<QDBusObjectPath>().path();
    // Connected before Start, so that a close right after it is heard.
    bus_.connect(kService, path, kSessionInterface, QStringLiteral("Closed"), this, SLOT(closed()));
    const auto started = bus_.call(QDBusMessage::createMethodCall(kService, path, kSessionInterface, "Start"),
                                   QDBus::Block, kCallTimeoutMs);
    if (started.type() != QDBusMessage::ReplyMessage) {
        bus_.disconnect(kService, path, kSessionInterface, QStringLiteral("Closed"), this, SLOT(closed()));
        if (!failureSaid_) Diag::log("gnome: сеанс удалённого управления не запущен: " + described(started));
        failureSaid_ = true;
        return false;
    }
    path_ = path;
    failureSaid_ = false;
    for (const auto& listener : started_) listener(path_);
    return true;
}

QDBusMessage MutterRemoteDesktop::call(const QString& method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(kService, path_, kSessionInterface, method);
    if (path_.isEmpty()) return message.createErrorReply(QDBusError::Disconnected, QStringLiteral("no session"));
    message.setArguments(arguments);
    const auto reply = bus_.call(message, QDBus::Block, kCallTimeoutMs);
    // A session that mutter no longer knows is gone, whether or not its Closed came.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
        forget();
    }
    return reply;
}

void MutterRemoteDesktop::closed() {
    Diag::log("gnome: сеанс удалённого управления закрыт");
    forget();
}

void MutterRemoteDesktop::forget() {
    if (path_.isEmpty()) return;
    bus_.disconnect(kService, path_, kSessionInterface, QStringLiteral("Closed"), this, SLOT(closed()));
    path_.clear();
    for (const auto& closed : closed_) closed();
}

}  // namespace linuxlayer
