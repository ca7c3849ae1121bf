#include "Log.h"

#include <atomic>

#include "FdWrite.h"
#include "SerialQueue.h"

namespace {

std::atomic<int> outputFd{2};

SerialQueue& queue() {
    // Lives for the rest of the process, so logging from late threads never meets a dead queue,
    // and exit never waits for a worker stuck in a write to a standard error nobody reads.
    static auto* q = new SerialQueue();
    return *q;
}

}  // namespace

namespace Diag {

void log(std::string text) {
    queue().dispatch([text = std::move(text)] {
        std::string line;
        line.reserve(text.size() + 13);
        line.append("[dictation] ").append(text).push_back('\n');
        writeAll(outputFd.load(), line);
    });
}

void flush() { queue().drain(); }

bool flush(std::chrono::steady_clock::time_point deadline) { return queue().drain(deadline); }

void setOutput(int fd) { outputFd.store(fd); }

}  // namespace Diag
