#pragma once
// A remote desktop session: the way GNOME lets a program without a focused window type keys and
// reach the clipboard. Two kinds serve it, mutter's own (org.gnome.Mutter.RemoteDesktop) and the
// desktop portal's (org.freedesktop.portal.RemoteDesktop with its Clipboard), which a sandbox
// leaves as the only one. They say the same in other words; this is what the clipboard, the paste
// keys and the input injection ask of either.
#include <functional>
#include <vector>

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/InputInjection.h"

namespace linuxlayer {

class RemoteDesktopSession : public QObject {
    Q_OBJECT
public:
    // Whether a session is started now. Where none is and one needs no question to the user, one
    // is made: mutter's within this call, its answers waited for; the portal's only begun, so that
    // this call says no and the session starts later, when the portal's answer comes.
    virtual bool ready() = 0;
    // Why no session can type now; none when one is started.
    virtual platform::InjectionRefusal refusal() = 0;
    // Asks the user for a session where the desktop asks (the portal's dialog); nothing is awaited.
    virtual void askConsent() = 0;

    // Keys, by keysym (found in the active layout) or by evdev code; whether the desktop took it.
    virtual bool keysym(unsigned keysym, bool pressed) = 0;
    virtual bool keycode(unsigned keycode, bool pressed) = 0;

    // The clipboard of a session just started: whether it is on, with why not in `error`. Mutter
    // turns it on when asked here; the portal's came on with the session, or did not.
    virtual bool enableClipboard(QString& error) = 0;
    virtual void disableClipboard() = 0;
    // Offers our selection in `types`, or takes it back when there are none.
    virtual QDBusMessage setSelection(const QStringList& types) = 0;
    // A descriptor to write the asked type into, or an error.
    virtual QDBusMessage selectionWrite(uint serial) = 0;
    virtual void selectionWriteDone(uint serial, bool written) = 0;
    // A descriptor the owner's bytes come through, or an error.
    virtual QDBusMessage selectionRead(const QString& type) = 0;

    // Runs for each session as it starts, and at once for one started already. Mutter's starts
    // within the ready() that makes it, before that returns. The portal's starts when its answer
    // to Start comes: while create() awaits it as the helper starts, and later from the loop (or
    // handleSignals()), after the ready() or askConsent() that began it has returned.
    void onStarted(std::function<void()> started);
    // Runs when a session has gone: the desktop closed it, a call found it unknown, or the portal
    // quit. Mutter's runs as well for a session it made that would not start.
    void onClosed(std::function<void()> closed) { closed_.push_back(std::move(closed)); }
    // The desktop's signals to this session that have come wait for the loop: they are handled
    // here, as the loop would handle them, so that what we answer now follows what the desktop
    // said. The portal's quitting is not among them: it waits for the loop.
    void handleSignals();

signals:
    // The clipboard has a new owner offering `types`; `ours` when it is this session.
    void selectionOwnerChanged(const QStringList& types, bool ours);
    // The desktop asks for our selection in `type`, for the transfer `serial`.
    void selectionTransfer(const QString& type, uint serial);

protected:
    void announceStarted();
    void announceClosed();
    // The types of a new selection, from an options map's entry: a plain "as", or one wrapped in
    // a structure "(as)", as mutter 43 sends them.
    static QStringList types(const QVariant& value);

private:
    std::vector<std::function<void()>> started_;
    std::vector<std::function<void()>> closed_;
    bool running_ = false;
};

}  // namespace linuxlayer
