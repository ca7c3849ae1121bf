#pragma once
// A serial work queue on its own thread: work items run one at a time, in the order queued.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void dispatch(std::function<void()> work);
    // Blocks until everything queued before the call has run.
    void drain();
    // The same, giving up at `deadline`: false when work was left, for instance a write that
    // blocks on a pipe nobody reads.
    bool drain(std::chrono::steady_clock::time_point deadline);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> items_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
