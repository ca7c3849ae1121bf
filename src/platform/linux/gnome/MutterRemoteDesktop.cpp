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

// False also without a bus connection, where interface() is null, and after a failed query, whose
// value() is false.
bool MutterRemoteDesktop::offered() {
    const auto* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(kService).value();
}

MutterRemoteDesktop::MutterRemoteDesktop() : bus_(QDBusConnection::sessionBus()) {}

// Sends Stop directly rather than through call() and forget(), so that no closing is announced
// during destruction.
MutterRemoteDesktop::~MutterRemoteDesktop() {
    if (path_.isEmpty()) return;
    bus_.call(QDBusMessage::createMethodCall(kService, path_, kSessionInterface, QStringLiteral("Stop")), QDBus::Block,
              kCallTimeoutMs);
}

// With a session this answers from path_ alone, without asking mutter. Without one it blocks for
// two calls, each waiting up to 2000 ms.
bool MutterRemoteDesktop::ready() { return !path_.isEmpty() || start(); }

platform::InjectionRefusal MutterRemoteDesktop::refusal() {
    return ready() ? platform::InjectionRefusal::none : platform::InjectionRefusal::noRemoteDesktop;
}

bool MutterRemoteDesktop::start() {
    const auto created = bus_.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, "CreateSession"),
                                   QDBus::Block, kCallTimeoutMs);
    // The session's path is the first argument of the reply, so a reply without arguments counts
    // as a failure before at(0) is reached.
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        if (!failureSaid_) Diag::log("gnome: сеанс удалённого управления не создан: " + described(created));
        failureSaid_ = true;
        return false;
    }
    const auto path = created.arguments().at(0).value<QDBusObjectPath>().path();
    // Connected before Start, so that a close right after it is heard, and mutter's announcement
    // of the clipboard it has, which follows EnableClipboard.
    bus_.connect(kService, path, kSessionInterface, QStringLiteral("Closed"), this, SLOT(closed()));
    bus_.connect(kService, path, kSessionInterface, QStringLiteral("SelectionOwnerChanged"), this,
                 SLOT(ownerChanged(QVariantMap)));
    bus_.connect(kService, path, kSessionInterface, QStringLiteral("SelectionTransfer"), this,
                 SLOT(transferAsked(QString, uint)));
    const auto started = bus_.call(QDBusMessage::createMethodCall(kService, path, kSessionInterface, "Start"),
                                   QDBus::Block, kCallTimeoutMs);
    if (started.type() != QDBusMessage::ReplyMessage) {
        // forget() needs the path to undo the connections made above, and returns at once on an
        // empty one.
        path_ = path;
        forget();
        if (!failureSaid_) Diag::log("gnome: сеанс удалённого управления не запущен: " + described(started));
        failureSaid_ = true;
        return false;
    }
    // Set once Start has succeeded and before the announcement, so that a listener can already use
    // call().
    path_ = path;
    failureSaid_ = false;
    announceStarted();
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
        // Done before the reply is returned, so a caller that sees this error can have a new
        // session from ready(). Other errors, a timeout among them, keep the session.
        forget();
    }
    return reply;
}

void MutterRemoteDesktop::closed() {
    Diag::log("gnome: сеанс удалённого управления закрыт");
    forget();
}

// Reached from a failed Start, from call() and from closed(). The check of path_ makes a second
// run harmless, so one lost session is announced as closed once.
void MutterRemoteDesktop::forget() {
    if (path_.isEmpty()) return;
    // closed() is not told which session it is about: a late signal of the old one, still
    // connected, would end its successor.
    bus_.disconnect(kService, path_, kSessionInterface, QStringLiteral("Closed"), this, SLOT(closed()));
    bus_.disconnect(kService, path_, kSessionInterface, QStringLiteral("SelectionOwnerChanged"), this,
                    SLOT(ownerChanged(QVariantMap)));
    bus_.disconnect(kService, path_, kSessionInterface, QStringLiteral("SelectionTransfer"), this,
                    SLOT(transferAsked(QString, uint)));
    // Emptied after the disconnects, which need it, and before the announcement, so that a
    // listener asking ready() does not take the old session for a live one.
    path_.clear();
    announceClosed();
}

void MutterRemoteDesktop::ownerChanged(const QVariantMap& options) {
    // A key missing from the options reads as an invalid variant, so an absent session-is-owner
    // counts as false.
    emit selectionOwnerChanged(types(options.value(QStringLiteral("mime-types"))),
                               options.value(QStringLiteral("session-is-owner")).toBool());
}

void MutterRemoteDesktop::transferAsked(const QString& type, uint serial) { emit selectionTransfer(type, serial); }

bool MutterRemoteDesktop::keysym(unsigned keysym, bool pressed) {
    return call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, pressed}).type() == QDBusMessage::ReplyMessage;
}

bool MutterRemoteDesktop::keycode(unsigned keycode, bool pressed) {
    return call(QStringLiteral("NotifyKeyboardKeycode"), {keycode, pressed}).type() == QDBusMessage::ReplyMessage;
}

bool MutterRemoteDesktop::enableClipboard(QString& error) {
    const auto reply = call(QStringLiteral("EnableClipboard"), {QVariantMap()});
    // Written on success too, when the message is empty; the return value tells the two apart.
    error = reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}

void MutterRemoteDesktop::disableClipboard() { call(QStringLiteral("DisableClipboard")); }

QDBusMessage MutterRemoteDesktop::setSelection(const QStringList& types) {
    QVariantMap options;
    // An empty list leaves the key out altogether instead of sending it with no types.
    if (!types.isEmpty()) options.insert(QStringLiteral("mime-types"), types);
    return call(QStringLiteral("SetSelection"), {options});
}

QDBusMessage MutterRemoteDesktop::selectionWrite(uint serial) {
    return call(QStringLiteral("SelectionWrite"), {serial});
}

void MutterRemoteDesktop::selectionWriteDone(uint serial, bool written) {
    call(QStringLiteral("SelectionWriteDone"), {serial, written});
}

QDBusMessage MutterRemoteDesktop::selectionRead(const QString& type) {
    return call(QStringLiteral("SelectionRead"), {type});
}

}  // namespace linuxlayer
