#pragma once
// The one link to the parent: JSON objects, one per line, on standard input and output.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "SerialQueue.h"
#include "platform/RunLoop.h"

using Json = nlohmann::json;

// Cuts a byte stream into lines and parses each strictly: only a JSON object is a message.
// Blank lines, broken JSON and other top-level values are dropped without a word.
class LineReader {
public:
    explicit LineReader(std::function<void(Json)> deliver) : deliver_(std::move(deliver)) {}
    void feed(std::string_view bytes);

private:
    std::function<void(Json)> deliver_;
    std::string buffer_;
    size_t scanned_ = 0;  // bytes of buffer_ already known to hold no line feed
};

class IPC {
public:
    static IPC& shared();

    // Set before startReading(); always called on the main thread, in arrival order.
    std::function<void(const Json&)> onCommand;

    // Starts the reader thread on `inputFd` and returns at once. At end of input it logs,
    // then posts `requestTermination` to the loop. Called once; a reader already running is
    // stopped first.
    void startReading(platform::RunLoop& loop, std::function<void()> requestTermination, int inputFd = 0);
    // Stops the reader thread and waits for it, wherever it waits: nothing is posted to the loop
    // after this returns, so the loop may go. Main thread only; harmless without a reader.
    void stopReading();

    // Queues one protocol line, its line feed included, to be written after those sent before.
    void send(std::string line);

    // The descriptor protocol lines go to; standard output unless main guarded it.
    void setOutput(int fd);
    // Blocks until every line sent before the call is written.
    void flush();
    // On the way out: the protocol lines, then the log lines, get about 2 s in all to be written,
    // so that a parent that has stopped reading cannot keep the helper from ending. What is left
    // then is lost with the process.
    void flushBeforeExit();

    // Commands read but not yet handled, or replies not yet written, at which the reader stops
    // reading until the helper catches up: a parent that floods the helper, or stops reading its
    // replies, fills its own pipe, not the helper's memory.
    static constexpr size_t maxUndelivered = 1024;

private:
    IPC() = default;
    void readUntilEnd(platform::RunLoop& loop, const std::function<void()>& requestTermination, int inputFd);
    bool stopRequested();
    bool waitForRoom();
    void delivered();

    std::mutex pendingMutex_;
    std::condition_variable room_;
    size_t undelivered_ = 0;
    bool stopping_ = false;  // under pendingMutex_
    std::thread reader_;
    int wakeFd_ = -1;  // an eventfd that wakes the reader out of poll() to stop
    int outputFd_ = 1;
    SerialQueue writeQueue_;
};
