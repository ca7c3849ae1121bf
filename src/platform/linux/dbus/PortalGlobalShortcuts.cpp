/*
 * Keeps the helper's hotkeys bound in one portal session and turns the portal's signals into
 * presses and late answers. registerHotkey and unregisterHotkey only change shortcuts_ and
 * schedule a bind; bind then drops the old session and sends CreateSession, whose Response leads
 * to BindShortcuts, whose Response ends in shortcutsBound. step_ says which of these answers is
 * awaited, request_ and session_ say whose signals count, and asked_ holds the refs the current
 * bind carries. Signals on another path or for another session are ignored, which lets a new bind
 * overtake an old one. When the portal restarts, the same chain runs again over the kept
 * shortcuts_.
 */
#include "platform/linux/dbus/PortalGlobalShortcuts.h"

#include <algorithm>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

#include "Log.h"
#include "platform/linux/DesktopEntryId.h"
#include "platform/linux/dbus/PortalRequests.h"
#include "platform/linux/dbus/PortalTriggers.h"

namespace linuxlayer {

namespace {

// One shortcut as BindShortcuts takes it and its Response gives it back: an id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace

}  // namespace linuxlayer

// The macro has to stand at global scope and before the type is first used in a QVariant, hence
// the namespaces closed above and reopened below.
Q_DECLARE_METATYPE(linuxlayer::PortalShortcut)

namespace linuxlayer {

namespace {

using platform::HotkeyRefusal;
using platform::HotkeyStatus;

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRegistry = QStringLiteral("org.freedesktop.host.portal.Registry");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// Our desktop entry's id: the portal names our shortcuts after that entry.
const QString kAppId = QString::fromLatin1(desktopEntryId);
// A named connection apart from the shared sessionBus(): registering an app id and disconnecting
// by this name concern only the shortcuts.
const QString kConnection = QStringLiteral("dictation-portal-shortcuts");

// Only quick questions are asked synchronously, never one that may show a dialog.
constexpr int kQuickTimeoutMs = 5000;

// Chooses only the wording of a log line; the refusal carries the portal's number itself.
constexpr std::uint32_t kCancelled = 1;

// The wire form is (sa{sv}), so a QList of these goes out as a(sa{sv}). The order of the fields is
// part of that form and must match the reading operator below.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// Id 3 becomes "hotkey-3". The string is never parsed back: answers and signals are matched by
// building it again for each shortcut held, so binding and matching must both go through here.
QString shortcutId(std::uint32_t id) { return QStringLiteral("hotkey-%1").arg(id); }

std::string described(const QDBusError& error) { return (error.name() + ": " + error.message()).toStdString(); }

// Separates a portal or bus that is no longer there from a portal that is there and said no;
// requestSent reports the first as HotkeyStatus::gone and the second as refused.
bool gone(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected ||
           error.name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// A handle the portal gives as a string or as an object path.
QString handle(const QVariant& value) {
    return value.userType() == qMetaTypeId<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path()
                                                              : value.toString();
}

// The interfaces the portal's object has, from its introspection: asking it anything of its own
// before we registered would tie our connection to no app id.
QString introspection(QDBusConnection& bus) {
    const auto reply =
        bus.call(QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                QStringLiteral("Introspect")),
                 QDBus::Block, kQuickTimeoutMs);
    // An error or a timeout gives an empty text, in which hasInterface finds nothing, so create
    // then ends with null.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return {};
    return reply.arguments().front().toString();
}

// A plain text search in the XML. The closing quote is part of the pattern, so a name does not
// match a longer one that merely begins with it.
bool hasInterface(const QString& introspection, const QString& interface) {
    return introspection.contains(QStringLiteral("<interface name=\"%1\"").arg(interface));
}

// Nothing on an error, a timeout or an odd reply, which create takes as no usable GlobalShortcuts.
// This is a question to the portal itself, so it may come only after registerApp.
std::optional<uint> version(QDBusConnection& bus) {
    auto get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const auto reply = bus.call(get, QDBus::Block, kQuickTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    // Properties.Get wraps its value in a D-Bus variant, so it is unwrapped twice: QDBusVariant
    // first, then the number within.
    return reply.arguments().front().value<QDBusVariant>().variant().toUInt();
}

// Ties our connection to our desktop entry's id where the portal has the host registry; once for
// each portal process, before anything else is asked of it.
void registerApp(QDBusConnection& bus) {
    auto registration = QDBusMessage::createMethodCall(kService, kPath, kRegistry, QStringLiteral("Register"));
    registration << kAppId << QVariantMap{};
    const auto reply = bus.call(registration, QDBus::Block, kQuickTimeoutMs);
    // The portal may still find the app id itself (a systemd unit named after it).
    if (reply.type() == QDBusMessage::ErrorMessage) {
        Diag::log("хоткей: портал не зарегистрировал помощника: " + described(QDBusError(reply)));
    }
}

}  // namespace

// The order is fixed: the bus is asked for the name's owner, then introspection, then
// registration, then the version. Each early return first drops the named connection, so a later
// create starts with a fresh one. The three calls to the portal block for up to 5 seconds each.
std::unique_ptr<PortalGlobalShortcuts> PortalGlobalShortcuts::create(Keymap keymap) {
    auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
    const auto drop = [] { QDBusConnection::disconnectFromBus(kConnection); };
    if (!bus.isConnected() || !bus.interface()) return drop(), nullptr;
    // Asked of the bus and not of the portal: a method call to a name without an owner could make
    // the bus start the service.
    const auto owned = bus.interface()->isServiceRegistered(kService);
    if (!owned.isValid() || !owned.value()) return drop(), nullptr;
    const auto interfaces = introspection(bus);
    if (!hasInterface(interfaces, kInterface)) return drop(), nullptr;
    if (hasInterface(interfaces, kRegistry)) registerApp(bus);
    const auto offered = version(bus);
    if (!offered) return drop(), nullptr;
    Diag::log("хоткей: портал GlobalShortcuts версии " + std::to_string(*offered));
    return std::unique_ptr<PortalGlobalShortcuts>(new PortalGlobalShortcuts(bus, std::move(keymap)));
}

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, Keymap keymap)
    : bus_(std::move(bus)), keymap_(std::move(keymap)) {
    // Both types must be known to QtDBus before bindShortcuts sends a list: the element for its
    // structure, the list for the array around it.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // SLOT() matches by text at run time, so renaming one of these slots or changing its parameter
    // still compiles and only fails here, with the log line below.
    if (!bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this, SLOT(activated(QDBusMessage))) ||
        !bus_.connect(kService, kPath, kInterface, QStringLiteral("Deactivated"), this,
                      SLOT(deactivated(QDBusMessage))) ||
        !bus_.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                      SLOT(shortcutsChanged(QDBusMessage)))) {
        Diag::log("хоткей: не удалось подписаться на нажатия портала");
    }
    // An owner change covers leaving, coming back and a direct handover from one process to
    // another; portalOwnerChanged tells them apart by its two names.
    auto* watcher = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &PortalGlobalShortcuts::portalOwnerChanged);
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    // Nothing may leave a destructor; what stays then the portal closes when our connection ends.
    try {
        // Runs while step_ still says binding, if it does, so that an open dialog is closed too.
        forgetRequest();
        // Waits for the reply, for 5 seconds at most, so that the Close has reached the portal
        // before the connection is given up on the next line.
        closeSession(true);
        QDBusConnection::disconnectFromBus(kConnection);
    } catch (...) {
    }
}

// Only stored: the title goes to the portal with the next bind. As a bind waits for the event
// loop, a title given in the same turn as registerHotkey is still in time. Without one the portal
// gets the "hotkey-3" form.
void PortalGlobalShortcuts::describe(std::uint32_t id, const std::string& title) {
    titles_[id] = QString::fromStdString(title);
}

void PortalGlobalShortcuts::onPress(std::function<void(std::uint32_t)> handler) { handler_ = std::move(handler); }

void PortalGlobalShortcuts::onLateAnswer(std::function<void(const platform::HotkeyLateAnswer&)> handler) {
    lateHandler_ = std::move(handler);
}

// Success means only that the shortcut is kept and a bind is scheduled. The checks come before any
// change, so a refusal here leaves an earlier registration of the same id as it was.
platform::Result<platform::HotkeyRef, HotkeyRefusal> PortalGlobalShortcuts::registerHotkey(
    std::uint32_t id, platform::Key key, platform::Modifiers modifiers) {
    if (!bus_.isConnected()) return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::failed, HotkeyStatus::gone});
    const auto trigger = portalTrigger(keymap_ ? keymap_().get() : nullptr, key, modifiers);
    if (!trigger) return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::failed, HotkeyStatus::noSuchKey});
    const auto text = QString::fromStdString(*trigger);
    // The key is the pair: after id 3 was declined with "CTRL+ALT+d", the same id with
    // "CTRL+ALT+e" is asked for as usual. Entries stay for the life of this object.
    if (declined_.contains({id, text})) return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::declined});
    // One id keeps one shortcut, since both would carry the same name in the portal and their
    // signals could not be told apart. The replaced ref is then unknown, and releasing it later
    // does nothing.
    std::erase_if(shortcuts_, [id](const auto& held) { return held.second.id == id; });
    shortcuts_.emplace(nextRef_, Shortcut{id, text, {}, false});
    scheduleBind();
    // Returns the number just used as the map's key and only then moves on, so the first ref is 1
    // and later ones rise by one.
    return nextRef_++;
}

void PortalGlobalShortcuts::unregisterHotkey(platform::HotkeyRef ref) {
    // An unknown ref changes nothing and so does not disturb the session. Releasing the last
    // shortcut still binds: bind closes the session and stops there.
    if (shortcuts_.erase(ref) > 0) scheduleBind();
}

// The registrations of one settings record, and a release with them, make one session.
void PortalGlobalShortcuts::scheduleBind() {
    if (bindScheduled_) return;
    bindScheduled_ = true;
    // A zero timer fires once control is back in the event loop, so three registrations in a row
    // make one CreateSession. With this as context, it does not fire after the object is
    // destroyed.
    QTimer::singleShot(0, this, [this] {
        // Cleared before bind, so that a change made from within it can schedule another.
        bindScheduled_ = false;
        bind();
    });
}

void PortalGlobalShortcuts::bind() {
    // Has to come before step_ is reset below: forgetRequest reads step_ to know whether a dialog
    // may be open.
    forgetRequest();
    closeSession(false);
    // A Deactivated of the old session no longer matches session_, so a key held across the change
    // would stay held and its next presses would be swallowed.
    for (auto& [ref, shortcut] : shortcuts_) shortcut.held = false;
    asked_.clear();
    step_ = Step::none;
    if (shortcuts_.empty() || !portalPresent_) return;  // bound when the portal is back
    // A snapshot: a hotkey registered while the portal's dialog is up is not in it, and is neither
    // answered nor refused by this bind's Response.
    for (const auto& [ref, shortcut] : shortcuts_) asked_.push_back(ref);
    createSession();
}

void PortalGlobalShortcuts::createSession() {
    step_ = Step::creating;
    request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), portal::uniqueToken()}});
}

void PortalGlobalShortcuts::bindShortcuts() {
    step_ = Step::binding;
    QList<PortalShortcut> shortcuts;
    for (const auto ref : asked_) {
        const auto& shortcut = shortcuts_.at(ref);
        const auto title = titles_.find(shortcut.id);
        // The trigger is only a wish, such as "CTRL+ALT+d"; what the portal really gave is read
        // from the Response in shortcutsBound.
        shortcuts.append(PortalShortcut{
            shortcutId(shortcut.id),
            {{QStringLiteral("description"), title != titles_.end() ? title->second : shortcutId(shortcut.id)},
             {QStringLiteral("preferred_trigger"), shortcut.trigger}}});
    }
    Diag::log("хоткей: просим портал назначить сочетания");
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()}, {});
}

// The Response signal goes out on a path the portal makes from our name and the token, so it is
// watched before the call: a portal that answers at once would otherwise answer unheard.
void PortalGlobalShortcuts::request(const QString& method, const QList<QVariant>& arguments, QVariantMap options) {
    const auto handleToken = portal::uniqueToken();
    options.insert(QStringLiteral("handle_token"), handleToken);
    request_ = portal::requestPath(bus_, handleToken);
    if (!bus_.connect(kService, request_, kRequest, QStringLiteral("Response"), this,
                      SLOT(requestAnswered(QDBusMessage)))) {
        Diag::log("хоткей: не удалось подписаться на ответ портала");
    }
    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    // The options map goes last in both methods sent this way, so callers pass only the arguments
    // before it.
    call.setArguments(QList<QVariant>(arguments) << options);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The path is captured by value, because request_ may already name another request when this
    // reply comes.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, expected = request_](QDBusPendingCallWatcher* sent) { requestSent(sent, expected); });
}

void PortalGlobalShortcuts::requestSent(QDBusPendingCallWatcher* call, const QString& expected) {
    call->deleteLater();
    // Also the case when the Response overtakes the reply to its own call: requestAnswered has by
    // then cleared request_ or moved it on to the next request.
    if (expected != request_) return;  // given up meanwhile
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        Diag::log("хоткей: портал не принял запрос: " + described(reply.error()));
        // Passed as answered although no Response came: a call that failed left no request to
        // close.
        forgetRequest(true);
        refuseAsked(HotkeyRefusal{HotkeyRefusal::Kind::failed,
                                  gone(reply.error()) ? HotkeyStatus::gone : HotkeyStatus::refused});
        return;
    }
    // A portal older than the predictable paths answers on a path of its own.
    const auto path = reply.value().path();
    // The usual case: the portal answers on the path already watched.
    if (path == request_) return;
    // Only the watch moves to the other path. The request itself lives on, so it must not be
    // closed, which for a bind would take its dialog away.
    forgetRequest(true);
    request_ = path;
    bus_.connect(kService, request_, kRequest, QStringLiteral("Response"), this, SLOT(requestAnswered(QDBusMessage)));
}

void PortalGlobalShortcuts::forgetRequest(bool answered) {
    // Makes a repeated call harmless: bind and the destructor call this without knowing whether a
    // request is pending.
    if (request_.isEmpty()) return;
    bus_.disconnect(kService, request_, kRequest, QStringLiteral("Response"), this,
                    SLOT(requestAnswered(QDBusMessage)));
    // A dialog still open for a bind we no longer want goes away.
    if (!answered && step_ == Step::binding) {
        bus_.asyncCall(QDBusMessage::createMethodCall(kService, request_, kRequest, QStringLiteral("Close")));
    }
    request_.clear();
}

void PortalGlobalShortcuts::closeSession(bool waiting) {
    if (session_.isEmpty()) return;
    const auto close = QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Close"));
    if (waiting) {
        (void)bus_.call(close, QDBus::Block, kQuickTimeoutMs);
    } else {
        bus_.asyncCall(close);
    }
    // Cleared without regard to the reply, so signals of the old session still under way fail the
    // comparison in activated and shortcutsChanged.
    session_.clear();
}

void PortalGlobalShortcuts::requestAnswered(const QDBusMessage& message) {
    // Drops the Response of a request given up meanwhile. The two arguments are the response code,
    // 0 for success, and the map of results.
    if (message.path() != request_ || message.arguments().size() != 2) return;
    const auto response = message.arguments().at(0).toUInt();
    const auto results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    const auto step = step_;
    // Must precede bindShortcuts: that sets a new request_, and forgetting afterwards would cut
    // off the watch just made for it.
    forgetRequest(true);
    if (step == Step::creating) {
        if (response != 0) {
            Diag::log("хоткей: портал не создал сеанс, ответ " + std::to_string(response));
            // The portal's code is passed on as the status number, so a response of 2 arrives as
            // the status with value 2.
            refuseAsked(HotkeyRefusal{HotkeyRefusal::Kind::failed, static_cast<HotkeyStatus>(response)});
            return;
        }
        // Stored before the bind, which sends it as the session to bind in.
        session_ = handle(results.value(QStringLiteral("session_handle")));
        bindShortcuts();
    } else if (step == Step::binding) {
        shortcutsBound(response, results);
    }
}

void PortalGlobalShortcuts::shortcutsBound(std::uint32_t response, const QVariantMap& results) {
    step_ = Step::bound;
    std::map<QString, QString> triggers;  // by shortcut id: what the portal says each got
    // With any other code triggers stays empty, and the loop below then treats each shortcut asked
    // for as declined.
    if (response == 0) {
        QList<PortalShortcut> bound;
        // QtDBus leaves a nested a(sa{sv}) undecoded inside the map, so it is streamed out here by
        // the operator above.
        results.value(QStringLiteral("shortcuts")).value<QDBusArgument>() >> bound;
        for (const auto& shortcut : bound) {
            triggers[shortcut.id] = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        }
    } else {
        Diag::log("хоткей: портал отказал в сочетаниях, ответ " + std::to_string(response) +
                  (response == kCancelled ? " (отменено пользователем)" : ""));
    }
    // Taken out before any answer is given, and each ref is looked up anew: a handler may register
    // or release hotkeys from within answer.
    const auto asked = std::exchange(asked_, {});
    for (const auto ref : asked) {
        const auto it = shortcuts_.find(ref);
        // Released or replaced while the dialog was up, so no answer is owed for this ref.
        if (it == shortcuts_.end()) continue;
        const auto got = triggers.find(shortcutId(it->second.id));
        // Happens on success too: if two were asked for and the portal lists only "hotkey-1",
        // "hotkey-2" is declined with status 0 while the first stays bound.
        if (got == triggers.end()) {
            Diag::log("хоткей: портал не назначил " + shortcutId(it->second.id).toStdString());
            // Remembered before the erase, which would invalidate the iterator; registerHotkey
            // then declines this pair without asking the portal.
            declined_.insert({it->second.id, it->second.trigger});
            shortcuts_.erase(it);
            answer({ref, HotkeyRefusal{HotkeyRefusal::Kind::declined, static_cast<HotkeyStatus>(response)}, {}});
            continue;
        }
        Diag::log("хоткей: портал назначил " + shortcutId(it->second.id).toStdString() + " на «" +
                  got->second.toStdString() + "»");
        it->second.got = got->second;
        // A late answer is sent only when the trigger differs from the one asked for, so silence
        // means the shortcut was bound as wished.
        if (!sameTrigger(got->second.toStdString(), it->second.trigger.toStdString())) {
            answer({ref, std::nullopt, got->second.toStdString()});
        }
    }
    // With every shortcut declined or released the session has nothing to serve, and step_ goes
    // back to none so that its signals are ignored.
    if (shortcuts_.empty()) {
        closeSession(false);
        step_ = Step::none;
    }
}

// Unlike a refusal in shortcutsBound, nothing goes into declined_: these are failures of the
// exchange, and registering the same hotkey again asks the portal anew.
void PortalGlobalShortcuts::refuseAsked(const HotkeyRefusal& refusal) {
    step_ = Step::none;
    const auto asked = std::exchange(asked_, {});
    for (const auto ref : asked) {
        // Erased before the answer, and only refs still held are answered, so a ref released
        // meanwhile gets none.
        if (shortcuts_.erase(ref) > 0) answer({ref, refusal, {}});
    }
}

void PortalGlobalShortcuts::answer(const platform::HotkeyLateAnswer& late) {
    if (lateHandler_) lateHandler_(late);
}

void PortalGlobalShortcuts::activated(const QDBusMessage& message) {
    // The first argument is the session and the second the shortcut's id; signals that come before
    // the bind is answered are not taken as presses.
    if (step_ != Step::bound || message.arguments().size() < 2) return;
    if (handle(message.arguments().at(0)) != session_) return;
    const auto id = message.arguments().at(1).toString();
    for (auto& [ref, shortcut] : shortcuts_) {
        // Repeated Activated signals during one hold count as one press: the first sets held, and
        // the next counts only after a Deactivated or a new bind has cleared it.
        if (shortcutId(shortcut.id) != id || shortcut.held) continue;
        shortcut.held = true;
        if (handler_) handler_(shortcut.id);
    }
}

// The user gave one of our shortcuts another trigger in the desktop's settings.
void PortalGlobalShortcuts::shortcutsChanged(const QDBusMessage& message) {
    if (step_ != Step::bound || message.arguments().size() < 2) return;
    if (handle(message.arguments().at(0)) != session_) return;
    QList<PortalShortcut> changed;
    message.arguments().at(1).value<QDBusArgument>() >> changed;
    for (const auto& shortcut : changed) {
        const auto trigger = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        for (auto& [ref, ours] : shortcuts_) {
            // The same description again is no news. A change is compared with the last one known
            // and not with the trigger asked for, so a return to the original is reported too.
            if (shortcutId(ours.id) != shortcut.id || ours.got == trigger) continue;
            Diag::log("хоткей: в настройках рабочего стола " + shortcut.id.toStdString() + " теперь на «" +
                      trigger.toStdString() + "»");
            ours.got = trigger;
            answer({ref, std::nullopt, trigger.toStdString()});
        }
    }
}

// A portal that leaves the bus takes our session with it; its successor knows nothing of us.
void PortalGlobalShortcuts::portalOwnerChanged(const QString&, const QString& before, const QString& now) {
    // Leaving gives a before and no now, returning gives a now and no before, and a direct
    // handover gives both and runs both halves of this method.
    if (!before.isEmpty()) {
        Diag::log("хоткей: портал ушёл с шины, сочетания назначим заново, когда он вернётся");
        // The request went away with the portal, so there is nothing to close; for the same reason
        // session_ is cleared below without a Close call.
        forgetRequest(true);
        session_.clear();
        // Set before bind, which then only resets the state and sends nothing. shortcuts_ stays
        // whole, so the refs callers hold remain valid for the bind on return.
        portalPresent_ = false;
        bind();
    }
    if (now.isEmpty()) return;
    Diag::log("хоткей: портал снова на шине");
    portalPresent_ = true;
    // Asked anew because another process may offer other interfaces, and done before bind so that
    // the session is created under our app id.
    if (hasInterface(introspection(bus_), kRegistry)) registerApp(bus_);
    bind();
}

void PortalGlobalShortcuts::deactivated(const QDBusMessage& message) {
    // Unlike activated, this does not look at step_: clearing held reports nothing to anyone, and
    // it only lets the next Activated count as a press.
    if (message.arguments().size() < 2 || handle(message.arguments().at(0)) != session_) return;
    const auto id = message.arguments().at(1).toString();
    for (auto& [ref, shortcut] : shortcuts_) {
        if (shortcutId(shortcut.id) == id) shortcut.held = false;
    }
}

}  // namespace linuxlayer
