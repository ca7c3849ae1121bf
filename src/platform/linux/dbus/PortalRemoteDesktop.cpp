#include "platform/linux/dbus/PortalRemoteDesktop.h"

#include <chrono>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

#include "Log.h"
#include "platform/RunLoop.h"
#include "platform/linux/dbus/PortalRequests.h"

namespace linuxlayer {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kClipboard = QStringLiteral("org.freedesktop.portal.Clipboard");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// Questions that show no dialog; a portal that does not answer them is stuck, and the helper must not be.
constexpr int kQuickTimeoutMs = 5000;
// How long a start with a kept token is awaited as the helper starts: the portal answers at once then, unless the token
// no longer serves and its dialog is up, whose answer comes later.
constexpr auto kStartTimeout = std::chrono::seconds(5);
constexpr uint kKeyboard = 1;
constexpr uint kPersistUntilRevoked = 2;
constexpr uint kCancelled = 1;

std::string described(const QDBusMessage& reply) {
    return (reply.errorName() + ": " + reply.errorMessage()).toStdString();
}

std::optional<uint> version(QDBusConnection& bus, const QString& interface) {
    auto get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    const auto reply = bus.call(get, QDBus::Block, kQuickTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    bool number = false;
    const auto offered = reply.arguments().front().value<QDBusVariant>().variant().toUInt(&number);
    return number ? std::optional<uint>(offered) : std::nullopt;
}

// A handle the portal gives as a string or as an object path.
QString handle(const QVariant& value) {
    return value.userType() == qMetaTypeId<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path()
                                                              : value.toString();
}

bool gone(const QDBusMessage& reply) {
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown");
}

}  // namespace

std::unique_ptr<PortalRemoteDesktop> PortalRemoteDesktop::create(PrivateFile tokens) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return nullptr;
    const auto owned = bus.interface()->isServiceRegistered(kService);
    if (!owned.isValid() || !owned.value()) return nullptr;
    const auto offered = version(bus, kRemoteDesktop);
    if (!offered || *offered < 2) return nullptr;
    const bool clipboard = version(bus, kClipboard).has_value();
    Diag::log("портал RemoteDesktop: версия " + std::to_string(*offered) +
              (clipboard ? ", с буфером обмена" : ", без буфера обмена"));
    const bool kept = tokens.read().has_value();
    std::unique_ptr<PortalRemoteDesktop> remote(new PortalRemoteDesktop(bus, std::move(tokens), clipboard));
    // Awaited here only, while the helper starts and nothing of its own runs yet: the first report
    // to the parent then tells whether the kept consent still serves.
    if (kept) {
        remote->begin();
        remote->awaitStart();
    }
    return remote;
}

PortalRemoteDesktop::PortalRemoteDesktop(QDBusConnection bus, PrivateFile tokens, bool clipboard)
    : bus_(std::move(bus)), tokens_(std::move(tokens)), clipboard_(clipboard) {
    bus_.connect(kService, kPath, kClipboard, QStringLiteral("SelectionOwnerChanged"), this,
                 SLOT(ownerChanged(QDBusMessage)));
    bus_.connect(kService, kPath, kClipboard, QStringLiteral("SelectionTransfer"), this,
                 SLOT(transferAsked(QDBusMessage)));
    watcher_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &PortalRemoteDesktop::portalGone);
}

PortalRemoteDesktop::~PortalRemoteDesktop() {
    if (session_.isEmpty()) return;
    bus_.call(QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Close")), QDBus::Block,
              kQuickTimeoutMs);
}

// Never waits: a wait would run the loop in the middle of whatever asks. A session the portal
// closed is begun anew with the kept token, and serves the needs after this one. After a failure,
// refused (whose token was dropped) or broken, the portal is not asked again on its own: only the
// user's prompt asks again.
bool PortalRemoteDesktop::ready() {
    if (step_ == Step::none && failure_ == Failure::none && tokens_.read()) begin();
    return step_ == Step::started;
}

platform::InjectionRefusal PortalRemoteDesktop::refusal() {
    if (ready()) return platform::InjectionRefusal::none;
    return failure_ == Failure::broken ? platform::InjectionRefusal::noRemoteDesktop
                                       : platform::InjectionRefusal::consentNeeded;
}

void PortalRemoteDesktop::askConsent() {
    if (step_ != Step::none) return;  // asked already, or allowed
    Diag::log("портал RemoteDesktop: спрашиваем разрешение пользователя");
    begin();
}

void PortalRemoteDesktop::begin() {
    failure_ = Failure::none;
    step_ = Step::creating;
    request(kRemoteDesktop, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), portal::uniqueToken()}});
}

// The Response signal goes out on a path the portal makes from our name and the token, so it is
// watched before the call: a portal that answers at once would otherwise answer unheard.
bool PortalRemoteDesktop::request(const QString& interface, const QString& method, QVariantList arguments,
                                  QVariantMap options) {
    const auto handleToken = portal::uniqueToken();
    options.insert(QStringLiteral("handle_token"), handleToken);
    request_ = portal::requestPath(bus_, handleToken);
    bus_.connect(kService, request_, kRequest, QStringLiteral("Response"), this, SLOT(answered(QDBusMessage)));
    auto message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(arguments << options);
    const auto reply = bus_.call(message, QDBus::Block, kQuickTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("o")) {
        fail(Failure::broken, method.toStdString() + " не принят: " + described(reply));
        return false;
    }
    // A portal older than the predictable paths answers on a path of its own.
    const auto path = reply.arguments().front().value<QDBusObjectPath>().path();
    if (path != request_) {
        forgetRequest();
        request_ = path;
        bus_.connect(kService, request_, kRequest, QStringLiteral("Response"), this, SLOT(answered(QDBusMessage)));
    }
    return true;
}

void PortalRemoteDesktop::forgetRequest() {
    if (request_.isEmpty()) return;
    bus_.disconnect(kService, request_, kRequest, QStringLiteral("Response"), this, SLOT(answered(QDBusMessage)));
    request_.clear();
}

void PortalRemoteDesktop::answered(const QDBusMessage& message) {
    if (message.path() != request_ || step_ == Step::none || step_ == Step::started) return;
    if (message.signature() != QLatin1String("ua{sv}")) {
        fail(Failure::broken, "непонятный ответ портала (" + message.signature().toStdString() + ")");
        return;
    }
    forgetRequest();
    const auto response = message.arguments().at(0).toUInt();
    const auto results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    if (response != 0) {
        fail(Failure::refused, response == kCancelled ? "пользователь не разрешил управление вводом (ответ 1)"
                                                      : "портал отказал, ответ " + std::to_string(response));
        return;
    }
    switch (step_) {
        case Step::creating: {
            session_ = handle(results.value(QStringLiteral("session_handle")));
            if (session_.isEmpty()) return fail(Failure::broken, "портал не назвал сеанс");
            bus_.connect(kService, session_, kSession, QStringLiteral("Closed"), this,
                         SLOT(sessionClosed(QDBusMessage)));
            QVariantMap options{{QStringLiteral("types"), kKeyboard},
                                {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
            if (const auto kept = tokens_.read()) {
                options.insert(QStringLiteral("restore_token"), QString::fromStdString(*kept));
            }
            step_ = Step::selecting;
            request(kRemoteDesktop, QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(session_))},
                    options);
            break;
        }
        case Step::selecting: {
            // Asked before Start: the portal turns the clipboard on with the session.
            if (clipboard_) {
                auto asked =
                    QDBusMessage::createMethodCall(kService, kPath, kClipboard, QStringLiteral("RequestClipboard"));
                asked.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap()});
                const auto reply = bus_.call(asked, QDBus::Block, kQuickTimeoutMs);
                if (reply.type() != QDBusMessage::ReplyMessage) {
                    Diag::log("портал RemoteDesktop: буфер обмена не запрошен: " + described(reply));
                }
            }
            step_ = Step::starting;
            request(kRemoteDesktop, QStringLiteral("Start"),
                    {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {});
            break;
        }
        case Step::starting: started(results); break;
        case Step::none:
        case Step::started: break;
    }
}

void PortalRemoteDesktop::started(const QVariantMap& results) {
    const auto token = results.value(QStringLiteral("restore_token")).toString();
    // The kept token is spent now: the newest one stands for the next session.
    if (!token.isEmpty() && !tokens_.write(token.toStdString())) {
        Diag::log("портал RemoteDesktop: разрешение не сохранено в " + tokens_.path());
    }
    if ((results.value(QStringLiteral("devices")).toUInt() & kKeyboard) == 0) {
        fail(Failure::refused, "портал не дал клавиатуру");
        return;
    }
    clipboardEnabled_ = clipboard_ && results.value(QStringLiteral("clipboard_enabled")).toBool();
    step_ = Step::started;
    Diag::log("портал RemoteDesktop: сеанс запущен");
    announceStarted();
}

void PortalRemoteDesktop::fail(Failure failure, const std::string& why) {
    Diag::log("портал RemoteDesktop: сеанс не запущен: " + why);
    // A token the portal took no longer serves: keeping it would bring the dialog at every start.
    if (failure == Failure::refused) tokens_.clear();
    if (!session_.isEmpty()) {
        bus_.asyncCall(QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Close")));
    }
    forget();
    failure_ = failure;
}

// The answers come as signals that only the loop delivers (QtDBus hands them over from its own
// thread, through the loop's wake-up): the loop runs here, for kStartTimeout at most, before the
// helper's own work has begun. No input of the user's is taken. A start still unanswered then goes
// on, and its answer comes through the loop.
void PortalRemoteDesktop::awaitStart() {
    const auto by = platform::Clock::now() + kStartTimeout;
    QTimer tick;  // wakes the wait where nothing else comes, to see the time
    tick.start(50);
    while (step_ != Step::none && step_ != Step::started && platform::Clock::now() < by) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
}

void PortalRemoteDesktop::sessionClosed(const QDBusMessage& message) {
    if (message.path() != session_) return;
    Diag::log("портал RemoteDesktop: сеанс закрыт");
    forget();
}

void PortalRemoteDesktop::portalGone() {
    if (step_ == Step::none) return;
    Diag::log("портал RemoteDesktop: портал завершился");
    forget();
    failure_ = Failure::broken;
}

void PortalRemoteDesktop::forget() {
    forgetRequest();
    if (!session_.isEmpty()) {
        bus_.disconnect(kService, session_, kSession, QStringLiteral("Closed"), this,
                        SLOT(sessionClosed(QDBusMessage)));
    }
    session_.clear();
    clipboardEnabled_ = false;
    const bool wasStarted = step_ == Step::started;
    step_ = Step::none;
    if (wasStarted) announceClosed();
}

QDBusMessage PortalRemoteDesktop::call(const QString& interface, const QString& method, QVariantList arguments) {
    auto message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    if (step_ != Step::started) return message.createErrorReply(QDBusError::Disconnected, QStringLiteral("no session"));
    arguments.prepend(QVariant::fromValue(QDBusObjectPath(session_)));
    message.setArguments(arguments);
    const auto reply = bus_.call(message, QDBus::Block, kQuickTimeoutMs);
    if (gone(reply)) forget();  // whether or not its Closed came
    return reply;
}

bool PortalRemoteDesktop::keysym(unsigned keysym, bool pressed) {
    return call(kRemoteDesktop, QStringLiteral("NotifyKeyboardKeysym"),
                {QVariantMap(), static_cast<int>(keysym), pressed ? 1U : 0U})
               .type() == QDBusMessage::ReplyMessage;
}

bool PortalRemoteDesktop::keycode(unsigned keycode, bool pressed) {
    return call(kRemoteDesktop, QStringLiteral("NotifyKeyboardKeycode"),
                {QVariantMap(), static_cast<int>(keycode), pressed ? 1U : 0U})
               .type() == QDBusMessage::ReplyMessage;
}

bool PortalRemoteDesktop::enableClipboard(QString& error) {
    if (!clipboardEnabled_) error = QStringLiteral("портал не включил буфер обмена сеанса");
    return clipboardEnabled_;
}

QDBusMessage PortalRemoteDesktop::setSelection(const QStringList& types) {
    QVariantMap options;
    if (!types.isEmpty()) options.insert(QStringLiteral("mime_types"), types);
    return call(kClipboard, QStringLiteral("SetSelection"), {options});
}

QDBusMessage PortalRemoteDesktop::selectionWrite(uint serial) {
    return call(kClipboard, QStringLiteral("SelectionWrite"), {serial});
}

void PortalRemoteDesktop::selectionWriteDone(uint serial, bool written) {
    call(kClipboard, QStringLiteral("SelectionWriteDone"), {serial, written});
}

QDBusMessage PortalRemoteDesktop::selectionRead(const QString& type) {
    return call(kClipboard, QStringLiteral("SelectionRead"), {type});
}

void PortalRemoteDesktop::ownerChanged(const QDBusMessage& message) {
    // The announcement of the clipboard as it is may come before the answer to Start.
    if (message.signature() != QLatin1String("oa{sv}") || session_.isEmpty()) return;
    if (handle(message.arguments().at(0)) != session_) return;
    const auto options = qdbus_cast<QVariantMap>(message.arguments().at(1));
    emit selectionOwnerChanged(types(options.value(QStringLiteral("mime_types"))),
                               options.value(QStringLiteral("session_is_owner")).toBool());
}

void PortalRemoteDesktop::transferAsked(const QDBusMessage& message) {
    if (message.signature() != QLatin1String("osu") || session_.isEmpty()) return;
    if (handle(message.arguments().at(0)) != session_) return;
    emit selectionTransfer(message.arguments().at(1).toString(), message.arguments().at(2).toUInt());
}

}  // namespace linuxlayer
