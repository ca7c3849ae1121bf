#include "IPC.h"

#include <cerrno>
#include <thread>
#include <unistd.h>

#include "FdWrite.h"
#include "Log.h"

void LineReader::feed(std::string_view bytes) {
    buffer_.append(bytes);
    size_t start = 0;
    for (;;) {
        const size_t end = buffer_.find('\n', std::max(start, scanned_));
        if (end == std::string::npos) break;
        const std::string_view line(buffer_.data() + start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        Json value = Json::parse(line, nullptr, /*allow_exceptions=*/false);
        if (value.is_object()) deliver_(std::move(value));
    }
    buffer_.erase(0, start);
    scanned_ = buffer_.size();
}

IPC& IPC::shared() {
    // Never destroyed: the reader thread may outlive every other object, and on the way out the
    // writer may be stuck in a write to a parent that has stopped reading, which a destructor
    // joining it would wait for.
    static IPC* instance = new IPC();
    return *instance;
}

void IPC::startReading(platform::RunLoop& loop, std::function<void()> requestTermination, int inputFd) {
    std::thread([this, &loop, requestTermination = std::move(requestTermination), inputFd] {
        LineReader reader([this, &loop](Json message) {
            waitForRoom();
            loop.post([this, message = std::move(message)] {
                delivered();
                if (onCommand) onCommand(message);
            });
        });
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(inputFd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            reader.feed(std::string_view(chunk, static_cast<size_t>(got)));
        }
        Diag::log("stdin закрыт — главный процесс завершился, выходим");
        loop.post(requestTermination);
    }).detach();
}

void IPC::waitForRoom() {
    // The writer has no one to wake us, and a parent that does not read is rare: polling will do.
    while (writeQueue_.backlog() >= maxUndelivered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::unique_lock lock(pendingMutex_);
    room_.wait(lock, [this] { return undelivered_ < maxUndelivered; });
    ++undelivered_;
}

void IPC::delivered() {
    {
        std::lock_guard lock(pendingMutex_);
        --undelivered_;
    }
    room_.notify_one();
}

void IPC::send(const Json& message) {
    // Names read from the desktop (window classes, device names) are bytes of no promised encoding;
    // a message lost for one stray byte would leave the parent waiting for audio that never comes.
    std::string line = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    line.push_back('\n');
    writeQueue_.dispatch([fd = outputFd_, line = std::move(line)] { writeAll(fd, line); });
}

void IPC::setOutput(int fd) { outputFd_ = fd; }

void IPC::flush() { writeQueue_.drain(); }

void IPC::flushBeforeExit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    writeQueue_.drain(deadline);
    Diag::flush(deadline);
}
