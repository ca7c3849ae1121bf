#pragma once
// A remote desktop session of the desktop portal (org.freedesktop.portal.RemoteDesktop, version 2
// or later, with its Clipboard where it has one): what a sandbox leaves a program on GNOME, where
// mutter's own interface is hidden. The portal asks the user in a dialog of its own before the
// first session, and gives a restore token with each started one, for the next session without a
// dialog; a token serves once, so the newest is kept (consentTokenFile).
//
// A session is made without a question only where a token is kept: at start, and at the next need
// after the portal closed one. Otherwise it waits for the prompt (the parent's request for access),
// never at a paste, whose keys a dialog would take the focus from. Each step answers late, through
// a Request object's Response signal. Only a start with a kept token as the helper starts, in
// create(), is awaited, for a few seconds at most; every later start is only begun, its answers are
// taken from the loop whenever they come, and nothing waits for them.
#include <memory>
#include <optional>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "platform/linux/dbus/RemoteDesktopSession.h"
#include "platform/linux/system/PrivateFile.h"

class QDBusServiceWatcher;

namespace linuxlayer {

class PortalRemoteDesktop final : public RemoteDesktopSession {
    Q_OBJECT
public:
    // The portal's remote desktop where a portal runs on the bus now with version 2 or later of
    // it; nothing otherwise. `tokens` keeps the restore token.
    static std::unique_ptr<PortalRemoteDesktop> create(PrivateFile tokens);
    // Closes the session, which gives up whatever clipboard content it held.
    ~PortalRemoteDesktop() override;
    PortalRemoteDesktop(const PortalRemoteDesktop&) = delete;
    PortalRemoteDesktop& operator=(const PortalRemoteDesktop&) = delete;

    // Whether the portal has its Clipboard as well.
    bool hasClipboard() const { return clipboard_; }

    bool ready() override;
    platform::InjectionRefusal refusal() override;
    void askConsent() override;
    bool keysym(unsigned keysym, bool pressed) override;
    bool keycode(unsigned keycode, bool pressed) override;
    bool enableClipboard(QString& error) override;
    void disableClipboard() override {}  // it goes with the session
    QDBusMessage setSelection(const QStringList& types) override;
    QDBusMessage selectionWrite(uint serial) override;
    void selectionWriteDone(uint serial, bool written) override;
    QDBusMessage selectionRead(const QString& type) override;

private slots:
    void answered(const QDBusMessage& message);
    void sessionClosed(const QDBusMessage& message);
    void ownerChanged(const QDBusMessage& message);
    void transferAsked(const QDBusMessage& message);
    void portalGone();

private:
    enum class Step { none, creating, selecting, starting, started };
    // Why the last attempt came to nothing.
    enum class Failure { none, refused, broken };

    PortalRemoteDesktop(QDBusConnection bus, PrivateFile tokens, bool clipboard);

    void begin();
    // Sends one step whose answer comes as a Response on its Request object, watched from before.
    bool request(const QString& interface, const QString& method, QVariantList arguments, QVariantMap options);
    void forgetRequest();
    void fail(Failure failure, const std::string& why);
    void started(const QVariantMap& results);
    void awaitStart();
    void forget();
    QDBusMessage call(const QString& interface, const QString& method, QVariantList arguments);

    QDBusConnection bus_;
    PrivateFile tokens_;
    bool clipboard_;
    QDBusServiceWatcher* watcher_ = nullptr;
    Step step_ = Step::none;
    Failure failure_ = Failure::none;
    bool clipboardEnabled_ = false;
    QString session_;  // the session's handle, once the portal made it
    QString request_;  // the request whose Response comes next
};

}  // namespace linuxlayer
