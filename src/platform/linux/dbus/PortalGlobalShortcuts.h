#pragma once
// System-wide hotkeys as shortcuts of the desktop portal's GlobalShortcuts (GNOME from 48, KDE
// Plasma, Hyprland). The portal binds a session's shortcuts once, and mostly asks the user in a
// dialog of its own, who may give a shortcut another trigger or refuse it; so every change of
// ours binds all our shortcuts in a session made anew, and the answer, which may come minutes
// later, arrives as a late answer (HotkeyService.h). Nothing here waits for it. A trigger the user
// changes later in the desktop's settings comes as a late answer too; a portal that restarts has
// lost our session, and gets every shortcut of ours bound anew once it is back on the bus.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "platform/HotkeyService.h"

struct xkb_keymap;
class QDBusMessage;
class QDBusPendingCallWatcher;

namespace linuxlayer {

class PortalGlobalShortcuts final : public QObject, public platform::HotkeyService {
    Q_OBJECT
public:
    // The user's keymap, read at each registration; null where none is known.
    using Keymap = std::function<std::shared_ptr<xkb_keymap>()>;

    // The portal's shortcuts on a session bus connection of our own, registered under our
    // desktop entry's id where the portal has the host registry; nothing when no portal runs on
    // the bus now (it is not started for us) or it has no GlobalShortcuts.
    static std::unique_ptr<PortalGlobalShortcuts> create(Keymap keymap);
    // Closes the session, so that no shortcut of ours outlives the helper in the portal.
    ~PortalGlobalShortcuts() override;

    // Made at once and bound a moment later with every other shortcut of ours: the portal's
    // answer comes late. Declined at once when the user refused this id this trigger before, so
    // that the dialog does not come back with every settings record the parent sends; failed
    // with 2 when the key types no symbol.
    platform::Result<platform::HotkeyRef, platform::HotkeyRefusal> registerHotkey(
        std::uint32_t id, platform::Key key, platform::Modifiers modifiers) override;
    void unregisterHotkey(platform::HotkeyRef ref) override;
    void onPress(std::function<void(std::uint32_t id)> handler) override;
    void describe(std::uint32_t id, const std::string& title) override;
    void onLateAnswer(std::function<void(const platform::HotkeyLateAnswer&)> handler) override;

private slots:
    void requestAnswered(const QDBusMessage& message);
    void activated(const QDBusMessage& message);
    void deactivated(const QDBusMessage& message);
    void shortcutsChanged(const QDBusMessage& message);
    void portalOwnerChanged(const QString& service, const QString& before, const QString& now);

private:
    struct Shortcut {
        std::uint32_t id = 0;
        QString trigger;    // as asked: "CTRL+ALT+d"
        QString got;        // what the portal says it has, in its own words, once bound
        bool held = false;  // activated and not deactivated yet
    };
    enum class Step { none, creating, binding, bound };

    PortalGlobalShortcuts(QDBusConnection bus, Keymap keymap);

    void scheduleBind();
    void bind();
    void createSession();
    void bindShortcuts();
    void shortcutsBound(std::uint32_t response, const QVariantMap& results);
    // Sends a request whose answer is a Response signal on its own object, watched from before.
    void request(const QString& method, const QList<QVariant>& arguments, QVariantMap options);
    void requestSent(QDBusPendingCallWatcher* call, const QString& expected);
    // Stops waiting for the current request's answer; one not `answered` yet is closed as well.
    void forgetRequest(bool answered = false);
    void closeSession(bool waiting);
    // Every shortcut the current bind asked for is refused.
    void refuseAsked(const platform::HotkeyRefusal& refusal);
    void answer(const platform::HotkeyLateAnswer& late);

    QDBusConnection bus_;
    Keymap keymap_;
    std::map<std::uint32_t, QString> titles_;
    std::map<platform::HotkeyRef, Shortcut> shortcuts_;
    std::set<std::pair<std::uint32_t, QString>> declined_;  // id and trigger the user refused
    platform::HotkeyRef nextRef_ = 1;
    Step step_ = Step::none;
    std::vector<platform::HotkeyRef> asked_;  // what the current bind carries
    QString session_;                         // the current session's handle, once the portal made it
    QString request_;                         // the request whose Response comes next
    bool bindScheduled_ = false;
    bool portalPresent_ = true;  // the portal's name has an owner
    std::function<void(std::uint32_t)> handler_;
    std::function<void(const platform::HotkeyLateAnswer&)> lateHandler_;
};

}  // namespace linuxlayer
