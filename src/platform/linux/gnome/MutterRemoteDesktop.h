#pragma once
// One session of Mutter's remote desktop (org.gnome.Mutter.RemoteDesktop on the session bus),
// GNOME's compositor's own way for a program to type keys and to reach the clipboard without a
// window of its own, and without asking the user. The session is made at the first ready(), each
// step awaited, and kept for the helper's life; one that mutter closes (it restarted, or another
// program inhibits remote desktops) is made anew at the next ready(). It is stopped at exit, which
// also gives up whatever clipboard content it held.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "platform/linux/dbus/RemoteDesktopSession.h"

namespace linuxlayer {

class MutterRemoteDesktop final : public RemoteDesktopSession {
    Q_OBJECT
public:
    // Whether mutter serves its remote desktop on the session bus now. Asked without starting it:
    // only a running mutter has anything to serve.
    static bool offered();

    MutterRemoteDesktop();
    ~MutterRemoteDesktop() override;
    MutterRemoteDesktop(const MutterRemoteDesktop&) = delete;
    MutterRemoteDesktop& operator=(const MutterRemoteDesktop&) = delete;

    // Makes a session where none is, waiting for mutter's answers. A failure is said in the log
    // once, until a session starts again.
    bool ready() override;
    // Without a session there is no remote desktop: mutter asks the user nothing, so the prompt
    // has nothing to ask for.
    platform::InjectionRefusal refusal() override;
    void askConsent() override {}
    bool keysym(unsigned keysym, bool pressed) override;
    bool keycode(unsigned keycode, bool pressed) override;
    bool enableClipboard(QString& error) override;
    void disableClipboard() override;
    QDBusMessage setSelection(const QStringList& types) override;
    QDBusMessage selectionWrite(uint serial) override;
    void selectionWriteDone(uint serial, bool written) override;
    QDBusMessage selectionRead(const QString& type) override;

private slots:
    void closed();
    void ownerChanged(const QVariantMap& options);
    void transferAsked(const QString& type, uint serial);

private:
    bool start();
    void forget();
    // A method of the session's interface, waited for; an error reply where there is no session.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {});

    QDBusConnection bus_;
    QString path_;  // the started session's object; empty when there is none
    bool failureSaid_ = false;
};

}  // namespace linuxlayer
