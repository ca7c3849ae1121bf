#pragma once
// The link to the parent application: its lines in, ours out, one JSON object a line. The link
// carries lines and knows nothing of what they say; ParentCommands and ParentProtocol do.
#include <functional>
#include <string>

namespace platform {

class ParentLink {
public:
    virtual ~ParentLink() = default;

    // Starts taking the parent's lines and returns at once. Each line, its line feed cut off and
    // blank ones skipped, reaches `onLine` on the main thread, in the order written; when the
    // input ends, `onEnd` runs there once, after the last line. A parent that writes faster than
    // the helper works, or stops reading the helper's lines, is no longer read until it catches up.
    // A reading already going is stopped first.
    virtual void startReading(std::function<void(std::string line)> onLine, std::function<void()> onEnd) = 0;
    // Stops taking lines: neither handler runs after this returns, so their owner may go. Main
    // thread only; harmless when not reading.
    virtual void stopReading() = 0;

    // Queues one line, its line feed included, to be written after those sent before. Any thread.
    virtual void send(std::string line) = 0;
    // On the way out: the lines sent, then the log, get about 2 s in all to be written, so that a
    // parent that has stopped reading cannot keep the helper from ending.
    virtual void flushBeforeExit() = 0;
};

}  // namespace platform
