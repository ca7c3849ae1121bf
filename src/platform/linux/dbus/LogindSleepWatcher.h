#pragma once
#include <functional>

#include <QDBusUnixFileDescriptor>
#include <QObject>

#include "platform/SleepWatcher.h"

namespace linuxlayer {

// logind's PrepareForSleep on the system bus. A delay inhibitor holds the sleep off until the
// handler (and the work it posted) has run; it is taken again after every resume. Without a
// system bus or without logind nothing is ever called.
class LogindSleepWatcher final : public QObject, public platform::SleepWatcher {
    Q_OBJECT
public:
    LogindSleepWatcher();
    void onBeforeSleep(std::function<void()> handler) override;

private slots:
    void prepareForSleep(bool sleeping);

private:
    void takeInhibitor();

    std::function<void()> handler_;
    QDBusUnixFileDescriptor inhibitor_;  // closing the last copy releases the delay
    bool watching_ = false;
};

}  // namespace linuxlayer
