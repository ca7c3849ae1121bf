/*
 * Callers append work under mutex_, and the worker thread takes it from the front in run(). The
 * same mutex guards busy_ and stopping_, which the waits on wake_ and idle_ test. Destruction lets
 * the queued work finish before joining.
 */
#include "SerialQueue.h"

SerialQueue::SerialQueue() : worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void SerialQueue::dispatch(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void SerialQueue::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return items_.empty() && !busy_; });
}

bool SerialQueue::drain(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return idle_.wait_until(lock, deadline, [this] { return items_.empty() && !busy_; });
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !items_.empty(); });
        if (items_.empty()) return;  // stopping, and everything queued has run
        auto work = std::move(items_.front());
        items_.pop_front();
        // The running item has already left items_, so busy_ keeps drain() waiting for it. The
        // lock is released meanwhile, so work can itself call dispatch().
        busy_ = true;
        lock.unlock();
        work();
        lock.lock();
        busy_ = false;
        if (items_.empty()) idle_.notify_all();
    }
}
