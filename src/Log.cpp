#include "Log.h"

#include <atomic>

#include "FdWrite.h"
#include "SerialQueue.h"

namespace {

std::atomic<int> outputFd{2};

SerialQueue& queue() {
    // Lives for the rest of the process, so logging from late threads never meets a dead queue.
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

void setOutput(int fd) { outputFd.store(fd); }

}  // namespace Diag
