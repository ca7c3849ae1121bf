#pragma once
#include <unordered_map>

#include <QObject>
#include <QTimer>

#include "platform/RunLoop.h"

namespace linuxlayer {

// The run loop port on the Qt event loop of the main thread.
class QtRunLoop final : public platform::RunLoop {
public:
    QtRunLoop();
    ~QtRunLoop() override;

    void post(std::function<void()> work) override;
    platform::TimerId startTimer(platform::Duration delay, std::function<void()> action) override;
    void cancelTimer(platform::TimerId id) override;
    platform::TimePoint now() const override;
    void stop() override;

private:
    QObject context_;  // lives on the main thread; posted work runs in its thread
    std::unordered_map<platform::TimerId, QTimer*> timers_;
    platform::TimerId nextId_ = 1;
};

}  // namespace linuxlayer
