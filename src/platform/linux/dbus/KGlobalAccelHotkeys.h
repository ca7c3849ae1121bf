#pragma once
// System-wide hotkeys as global shortcuts of KGlobalAccel, KDE Plasma's service for them on the
// session bus (its own daemon on X11, KWin itself on Wayland). The helper is one component there,
// with an action per id; KGlobalAccel answers a change of an action's keys with the keys the
// action got, leaving out those that another action holds.
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/HotkeyService.h"

struct xkb_keymap;
class QDBusServiceWatcher;

namespace linuxlayer {

class KGlobalAccelHotkeys final : public QObject, public platform::HotkeyService {
    Q_OBJECT
public:
    // The user's keymap, read at each registration; null where none is known.
    using Keymap = std::function<std::shared_ptr<xkb_keymap>()>;

    // Whether KGlobalAccel runs on the session bus now. Asked without starting it: its service
    // file is installed on many desktops that are not KDE's.
    static bool offered();

    // Releases whatever a run of the helper that did not exit cleanly left to our component.
    explicit KGlobalAccelHotkeys(Keymap keymap);
    // Releases every shortcut still held, so that none outlives the helper in KGlobalAccel.
    ~KGlobalAccelHotkeys() override;

    // Taken when KGlobalAccel gives the action other keys than asked: another action, ours
    // included, holds the combination. Failed with 2 when the key types nothing Qt names, with 1
    // when KGlobalAccel refused, with -1 when it is gone. A second registration under an id
    // replaces the first.
    platform::Result<platform::HotkeyRef, platform::HotkeyRefusal> registerHotkey(
        std::uint32_t id, platform::Key key, platform::Modifiers modifiers) override;
    void unregisterHotkey(platform::HotkeyRef ref) override;
    void onPress(std::function<void(std::uint32_t id)> handler) override;
    void describe(std::uint32_t id, const std::string& title) override;

private slots:
    void pressed(const QString& component, const QString& action, qlonglong timestamp);
    void released(const QString& component, const QString& action, qlonglong timestamp);

private:
    struct Shortcut {
        std::uint32_t id = 0;
        int keys = 0;       // the Qt combination
        bool held = false;  // pressed and not released yet: KGlobalAccel reports each repeat as a press
    };

    QStringList actionId(std::uint32_t id) const;
    // Gives the action these keys; the keys it got, or the refusal.
    platform::Result<QList<int>, platform::HotkeyRefusal> setKeys(std::uint32_t id, const QList<int>& keys);
    void release(std::uint32_t id);
    void releaseLeftovers();
    Shortcut* find(const QString& component, const QString& action);
    void watchPresses();
    void restarted();

    QDBusConnection bus_;
    Keymap keymap_;
    std::map<std::uint32_t, QString> titles_;
    std::map<platform::HotkeyRef, Shortcut> shortcuts_;
    platform::HotkeyRef nextRef_ = 1;
    bool watchingPresses_ = false;
    QDBusServiceWatcher* restarts_ = nullptr;
    std::function<void(std::uint32_t)> handler_;
};

}  // namespace linuxlayer
