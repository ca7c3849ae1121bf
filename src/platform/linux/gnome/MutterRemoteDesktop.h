#pragma once
// One session of Mutter's remote desktop (org.gnome.Mutter.RemoteDesktop on the session bus),
// GNOME's compositor's own way for a program to type keys and to reach the clipboard without a
// window of its own, and without asking the user. The session is made at the first need and kept
// for the helper's life; one that mutter closes (it restarted, or another program inhibits remote
// desktops) is made anew at the next need. It is stopped at exit, which also gives up whatever
// clipboard content it held.
#include <functional>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace linuxlayer {

class MutterRemoteDesktop final : public QObject {
    Q_OBJECT
public:
    // Whether mutter serves its remote desktop on the session bus now. Asked without starting it:
    // only a running mutter has anything to serve.
    static bool offered();

    MutterRemoteDesktop();
    ~MutterRemoteDesktop() override;
    MutterRemoteDesktop(const MutterRemoteDesktop&) = delete;
    MutterRemoteDesktop& operator=(const MutterRemoteDesktop&) = delete;

    // Whether a session is started, making one when there is none; said once in the log when
    // making one fails.
    bool ready();
    // A method of the session's interface, waited for; an error reply where there is no session.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {});
    // Runs for each session once it has started, before ready() returns: those who listen to its
    // signals connect to them there, by its path.
    void onStarted(std::function<void(const QString& path)> started);
    // Runs when the session has gone (mutter closed it, or it went with mutter).
    void onClosed(std::function<void()> closed);

    QDBusConnection& bus() { return bus_; }
    static const QString& sessionInterface();

private slots:
    void closed();

private:
    bool start();
    void forget();

    QDBusConnection bus_;
    QString path_;  // the started session's object; empty when there is none
    bool failureSaid_ = false;
    std::vector<std::function<void(const QString&)>> started_;
    std::vector<std::function<void()>> closed_;
};

}  // namespace linuxlayer
