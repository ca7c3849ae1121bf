#include "platform/linux/dbus/KGlobalAccelHotkeys.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

#include "Log.h"
#include "platform/linux/DesktopEntryId.h"
#include "platform/linux/dbus/KGlobalAccelKeys.h"

namespace linuxlayer {

namespace {

// A key sequence as KGlobalAccel sends it: up to four combinations, zero where there is none.
struct KeySequence {
    QList<int> keys;
};

}  // namespace

}  // namespace linuxlayer

Q_DECLARE_METATYPE(linuxlayer::KeySequence)

namespace linuxlayer {

namespace {

using platform::HotkeyRefusal;
using platform::HotkeyStatus;

const QString kService = QStringLiteral("org.kde.kglobalaccel");
const QString kPath = QStringLiteral("/kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
// The desktop entry's id and its Russian name: what KDE's shortcut settings list us under.
const QString kComponent = QString::fromLatin1(desktopEntryId);
const QString kComponentTitle = QStringLiteral("Помощник диктовки");

constexpr int kSequenceLength = 4;
// KGlobalAccel's flags for setShortcutKeys: the program is running, and the keys are these, not
// those KGlobalAccel kept from an earlier run.
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;

QDBusArgument& operator<<(QDBusArgument& argument, const KeySequence& sequence) {
    argument.beginStructure();
    argument.beginArray(qMetaTypeId<int>());
    for (int i = 0; i < kSequenceLength; ++i) argument << (i < sequence.keys.size() ? sequence.keys[i] : 0);
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, KeySequence& sequence) {
    sequence.keys.clear();
    argument.beginStructure();
    argument.beginArray();
    while (!argument.atEnd()) {
        int key = 0;
        argument >> key;
        if (key != 0) sequence.keys.append(key);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QString actionName(std::uint32_t id) { return QStringLiteral("hotkey-%1").arg(id); }

std::string described(const QDBusMessage& reply) {
    return (reply.errorName() + ": " + reply.errorMessage()).toStdString();
}

bool gone(const QDBusMessage& reply) {
    const auto error = reply.errorName();
    return error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.Disconnected");
}

}  // namespace

bool KGlobalAccelHotkeys::offered() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const auto owned = bus.interface()->isServiceRegistered(kService);
    return owned.isValid() && owned.value();
}

KGlobalAccelHotkeys::KGlobalAccelHotkeys(Keymap keymap)
    : bus_(QDBusConnection::sessionBus()), keymap_(std::move(keymap)) {
    qDBusRegisterMetaType<KeySequence>();
    qDBusRegisterMetaType<QList<KeySequence>>();
    // KGlobalAccel forgets the shortcuts of a program when it starts anew; KWin's restarts it.
    restarts_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(restarts_, &QDBusServiceWatcher::serviceRegistered, this, [this] { restarted(); });
    releaseLeftovers();
}

KGlobalAccelHotkeys::~KGlobalAccelHotkeys() {
    // Nothing may leave a destructor; what stays then is an action that the next start releases.
    try {
        for (const auto& [ref, shortcut] : shortcuts_) release(shortcut.id);
    } catch (...) {
    }
}

void KGlobalAccelHotkeys::describe(std::uint32_t id, const std::string& title) {
    titles_[id] = QString::fromStdString(title);
}

QStringList KGlobalAccelHotkeys::actionId(std::uint32_t id) const {
    const auto title = titles_.find(id);
    return {kComponent, actionName(id), kComponentTitle, title != titles_.end() ? title->second : actionName(id)};
}

platform::Result<QList<int>, HotkeyRefusal> KGlobalAccelHotkeys::setKeys(std::uint32_t id, const QList<int>& keys) {
    // An action exists only once registered; doing so again is harmless.
    auto registration = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("doRegister"));
    registration << actionId(id);
    const auto registered = bus_.call(registration);
    if (registered.type() == QDBusMessage::ErrorMessage) {
        Diag::log("хоткей: KGlobalAccel не зарегистрировал действие: " + described(registered));
        return platform::failure(
            HotkeyRefusal{HotkeyRefusal::Kind::failed, gone(registered) ? HotkeyStatus::gone : HotkeyStatus::refused});
    }
    auto change = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("setShortcutKeys"));
    QList<KeySequence> sequences;
    for (const int key : keys) sequences.append(KeySequence{{key}});
    change << actionId(id) << QVariant::fromValue(sequences) << (kSetPresent | kNoAutoloading);
    const auto reply = bus_.call(change);
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().size() != 1) {
        Diag::log("хоткей: KGlobalAccel не назначил сочетание: " + described(reply));
        return platform::failure(
            HotkeyRefusal{HotkeyRefusal::Kind::failed, gone(reply) ? HotkeyStatus::gone : HotkeyStatus::refused});
    }
    QList<KeySequence> given;
    reply.arguments().front().value<QDBusArgument>() >> given;
    QList<int> got;
    for (const auto& sequence : given) got.append(sequence.keys);
    return got;
}

platform::Result<platform::HotkeyRef, HotkeyRefusal> KGlobalAccelHotkeys::registerHotkey(
    std::uint32_t id, platform::Key key, platform::Modifiers modifiers) {
    if (!bus_.isConnected()) return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::failed, HotkeyStatus::gone});
    const auto keys = qtCombination(keymap_ ? keymap_().get() : nullptr, key, modifiers);
    if (!keys) return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::failed, HotkeyStatus::noSuchKey});
    std::erase_if(shortcuts_, [id](const auto& held) { return held.second.id == id; });
    const auto got = setKeys(id, {*keys});
    if (!got) return platform::failure(got.reason());
    if (got.value() != QList<int>{*keys}) {
        // The action would stay in KDE's shortcut settings without a key, or with another one.
        release(id);
        return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::taken});
    }
    watchPresses();
    shortcuts_.emplace(nextRef_, Shortcut{id, *keys});
    return nextRef_++;
}

void KGlobalAccelHotkeys::unregisterHotkey(platform::HotkeyRef ref) {
    const auto it = shortcuts_.find(ref);
    if (it == shortcuts_.end()) return;
    release(it->second.id);
    shortcuts_.erase(it);
}

void KGlobalAccelHotkeys::onPress(std::function<void(std::uint32_t)> handler) { handler_ = std::move(handler); }

// Unregistering drops the action with its keys, also from KGlobalAccel's file, rather than only
// deactivating it: an inactive action still holds its keys against every other program. The
// answer comes once the keys are free, so a program that takes them next finds them so.
void KGlobalAccelHotkeys::release(std::uint32_t id) {
    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("unregister"));
    call << kComponent << actionName(id);
    const auto reply = bus_.call(call);
    if (reply.type() == QDBusMessage::ErrorMessage && !gone(reply)) {
        Diag::log("хоткей: KGlobalAccel не снял сочетание: " + described(reply));
    }
}

void KGlobalAccelHotkeys::releaseLeftovers() {
    auto lookup = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("getComponent"));
    lookup << kComponent;
    const auto component = bus_.call(lookup);  // an error when there is no such component
    if (component.type() != QDBusMessage::ReplyMessage || component.arguments().size() != 1) return;
    const auto path = component.arguments().front().value<QDBusObjectPath>().path();
    const auto names =
        bus_.call(QDBusMessage::createMethodCall(kService, path, kComponentInterface, QStringLiteral("shortcutNames")));
    if (names.type() != QDBusMessage::ReplyMessage || names.arguments().size() != 1) return;
    for (const auto& name : names.arguments().front().toStringList()) {
        Diag::log("хоткей: снимаем оставшееся в KGlobalAccel сочетание " + name.toStdString());
        auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("unregister"));
        call << kComponent << name;
        (void)bus_.call(call);
    }
}

void KGlobalAccelHotkeys::watchPresses() {
    if (watchingPresses_) return;
    auto lookup = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("getComponent"));
    lookup << kComponent;
    const auto component = bus_.call(lookup);
    if (component.type() != QDBusMessage::ReplyMessage || component.arguments().size() != 1) {
        Diag::log("хоткей: KGlobalAccel не назвал наш компонент: " + described(component));
        return;
    }
    // By the service's name, so that the presses keep coming from a KGlobalAccel started anew.
    const auto path = component.arguments().front().value<QDBusObjectPath>().path();
    watchingPresses_ = bus_.connect(kService, path, kComponentInterface, QStringLiteral("globalShortcutPressed"), this,
                                    SLOT(pressed(QString, QString, qlonglong))) &&
                       bus_.connect(kService, path, kComponentInterface, QStringLiteral("globalShortcutReleased"), this,
                                    SLOT(released(QString, QString, qlonglong)));
    if (!watchingPresses_) Diag::log("хоткей: не удалось подписаться на нажатия KGlobalAccel");
}

KGlobalAccelHotkeys::Shortcut* KGlobalAccelHotkeys::find(const QString& component, const QString& action) {
    if (component != kComponent) return nullptr;
    for (auto& [ref, shortcut] : shortcuts_) {
        if (actionName(shortcut.id) == action) return &shortcut;
    }
    return nullptr;
}

void KGlobalAccelHotkeys::pressed(const QString& component, const QString& action, qlonglong /*timestamp*/) {
    auto* shortcut = find(component, action);
    if (!shortcut || shortcut->held) return;
    // KGlobalAccel releases the last shortcut pressed before it reports another.
    for (auto& [ref, other] : shortcuts_) other.held = false;
    shortcut->held = true;
    if (handler_) handler_(shortcut->id);
}

void KGlobalAccelHotkeys::released(const QString& component, const QString& action, qlonglong /*timestamp*/) {
    if (auto* shortcut = find(component, action)) shortcut->held = false;
}

// Our shortcuts are given again; one that another program took meanwhile is no longer ours.
void KGlobalAccelHotkeys::restarted() {
    for (auto it = shortcuts_.begin(); it != shortcuts_.end();) {
        const auto got = setKeys(it->second.id, {it->second.keys});
        if (got && got.value() == QList<int>{it->second.keys}) {
            it->second.held = false;
            ++it;
            continue;
        }
        Diag::log("хоткей: после перезапуска KGlobalAccel сочетание " + actionName(it->second.id).toStdString() +
                  " больше не наше");
        release(it->second.id);
        it = shortcuts_.erase(it);
    }
}

}  // namespace linuxlayer
