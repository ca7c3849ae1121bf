#include "IPC.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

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
    // Never destroyed: on the way out its writer may be stuck in a write to a parent that has
    // stopped reading, and a destructor joining it would keep the process from ending.
    static IPC* instance = new IPC();
    return *instance;
}

void IPC::startReading(platform::RunLoop& loop, std::function<void()> requestTermination, int inputFd) {
    stopReading();
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    reader_ = std::thread([this, &loop, requestTermination = std::move(requestTermination), inputFd] {
        readUntilEnd(loop, requestTermination, inputFd);
    });
}

void IPC::stopReading() {
    if (!reader_.joinable()) return;
    {
        std::lock_guard lock(pendingMutex_);
        stopping_ = true;
    }
    room_.notify_all();
    const std::uint64_t wake = 1;
    (void)!::write(wakeFd_, &wake, sizeof wake);
    reader_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
    std::lock_guard lock(pendingMutex_);
    stopping_ = false;
}

void IPC::readUntilEnd(platform::RunLoop& loop, const std::function<void()>& requestTermination, int inputFd) {
    LineReader reader([this, &loop](Json message) {
        if (!waitForRoom()) return;  // stopping: nothing more reaches the loop
        // Undelivered until the work item is gone, whether it ran or went away with its loop.
        std::shared_ptr<void> pending(nullptr, [this](void*) { delivered(); });
        loop.post([this, pending = std::move(pending), message = std::move(message)] {
            if (onCommand) onCommand(message);
        });
    });
    // Without a wake descriptor a stop is noticed at the next timeout instead.
    const int timeoutMs = wakeFd_ < 0 ? 50 : -1;
    pollfd watched[] = {{inputFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    char chunk[65536];
    for (;;) {
        const int ready = ::poll(watched, 2, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (stopRequested()) return;
        if (ready == 0) continue;
        const ssize_t got = ::read(inputFd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        reader.feed(std::string_view(chunk, static_cast<size_t>(got)));
    }
    Diag::log("stdin закрыт — главный процесс завершился, выходим");
    loop.post(requestTermination);
}

bool IPC::stopRequested() {
    std::lock_guard lock(pendingMutex_);
    return stopping_;
}

bool IPC::waitForRoom() {
    std::unique_lock lock(pendingMutex_);
    // The writer has no one to wake us, and a parent that does not read is rare: polling will do.
    // A stop wakes the wait at once.
    while (!stopping_ && (undelivered_ >= maxUndelivered || writeQueue_.backlog() >= maxUndelivered)) {
        room_.wait_for(lock, std::chrono::milliseconds(2));
    }
    if (stopping_) return false;
    ++undelivered_;
    return true;
}

void IPC::delivered() {
    {
        std::lock_guard lock(pendingMutex_);
        --undelivered_;
    }
    room_.notify_one();
}

void IPC::send(std::string line) {
    writeQueue_.dispatch([fd = outputFd_, line = std::move(line)] { writeAll(fd, line); });
}

void IPC::setOutput(int fd) { outputFd_ = fd; }

void IPC::flush() { writeQueue_.drain(); }

void IPC::flushBeforeExit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    writeQueue_.drain(deadline);
    Diag::flush(deadline);
}
