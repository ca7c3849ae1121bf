#include "platform/linux/qt/QtRunLoop.h"

#include <algorithm>
#include <limits>

#include <QCoreApplication>

namespace linuxlayer {

QtRunLoop::QtRunLoop() = default;

QtRunLoop::~QtRunLoop() {
    for (auto& [id, timer] : timers_) delete timer;
}

void QtRunLoop::post(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

platform::TimerId QtRunLoop::startTimer(platform::Duration delay, std::function<void()> action) {
    const auto id = nextId_++;
    auto* timer = new QTimer(&context_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // QTimer counts in an int of milliseconds: a longer delay would wrap and fire early, so it
    // waits the longest QTimer can, about 24 days, which no wait of the helper's reaches.
    constexpr auto longest = std::chrono::milliseconds(std::numeric_limits<int>::max());
    const auto ms =
        std::min(std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, platform::Duration::zero())), longest);
    QObject::connect(timer, &QTimer::timeout, &context_, [this, id, action = std::move(action)] {
        // The timer is gone from the table before the action runs, so the action may start new ones.
        if (auto it = timers_.find(id); it != timers_.end()) {
            it->second->deleteLater();
            timers_.erase(it);
        }
        action();
    });
    timers_.emplace(id, timer);
    timer->start(ms);
    return id;
}

void QtRunLoop::cancelTimer(platform::TimerId id) {
    if (auto it = timers_.find(id); it != timers_.end()) {
        it->second->stop();
        it->second->deleteLater();
        timers_.erase(it);
    }
}

platform::TimePoint QtRunLoop::now() const { return platform::Clock::now(); }

void QtRunLoop::stop() {
    // Queued, so that work already posted still runs before the loop ends.
    QMetaObject::invokeMethod(
        &context_, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace linuxlayer
