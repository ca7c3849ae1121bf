/*
 * Carries lines from the input descriptor to callbacks on the loop, and sent lines to the output
 * descriptor through a serial queue. Each direction has a counter under mutex_; the reader pauses
 * in waitForRoom when either is at its limit, and madeRoom wakes it through the eventfd.
 * stopReading joins the reader and resets the stop flag, so reading can start again.
 */
#include "platform/linux/system/PipeParentLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>

#include "FdWrite.h"
#include "LineReader.h"
#include "Log.h"

namespace linuxlayer {

namespace {

// Without a wake descriptor, which only a process out of descriptors lacks, a stop or room is
// noticed at the next timeout instead.
constexpr int withoutWakeMs = 50;

}  // namespace

PipeParentLink::PipeParentLink(platform::RunLoop& loop, int input, int output)
    : loop_(loop), input_(input), output_(output), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PipeParentLink::~PipeParentLink() {
    stopReading();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

int PipeParentLink::guardStandardOutput() {
    // The copy is numbered 3 or higher, clear of the standard descriptors, and is closed on exec
    // so that child programs do not inherit it.
    const int protocol = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (protocol < 0) return 1;
    ::dup2(2, 1);
    return protocol;
}

void PipeParentLink::startReading(std::function<void(std::string line)> onLine, std::function<void()> onEnd) {
    // Assigning to a thread that is still joinable would terminate the process, so an earlier
    // reader is joined first.
    stopReading();
    onLine_ = std::move(onLine);
    onEnd_ = std::move(onEnd);
    reader_ = std::thread([this] { readUntilEnd(); });
}

void PipeParentLink::stopReading() {
    onLine_ = nullptr;
    onEnd_ = nullptr;
    if (!reader_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    reader_.join();
    // Drains a wake the reader left unread, so that it does not carry over to the next one.
    takeWake();
    std::lock_guard lock(mutex_);
    stopping_ = false;
}

void PipeParentLink::readUntilEnd() {
    LineReader lines([this](std::string line) {
        if (!waitForRoom()) return;  // stopping: nothing more reaches the loop
        // Undelivered until the work item is gone, whether it ran or went away with its loop.
        std::shared_ptr<void> pending(nullptr, [this](void*) { madeRoom(undelivered_); });
        // A shared_ptr runs its deleter even for a null pointer, so madeRoom runs once, when the
        // last copy of the work item is destroyed.
        loop_.post([this, pending = std::move(pending), line = std::move(line)]() mutable {
            if (onLine_) onLine_(std::move(line));
        });
    });
    const int timeoutMs = wakeFd_ < 0 ? withoutWakeMs : -1;
    // poll ignores a negative descriptor and reports no events for it, so a missing wakeFd_ needs
    // no special case.
    pollfd watched[] = {{input_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    char chunk[65536];
    for (;;) {
        const int ready = ::poll(watched, 2, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        // The wake is taken before the flag is read. In the other order, a stop arriving in
        // between would lose its wake and leave poll waiting.
        if (watched[1].revents != 0) takeWake();
        if (stopRequested()) return;
        if (watched[0].revents == 0) continue;
        const ssize_t got = ::read(input_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        lines.feed(std::string_view(chunk, static_cast<size_t>(got)));
    }
    if (stopRequested()) return;
    loop_.post([this] {
        if (onEnd_) onEnd_();
    });
}

bool PipeParentLink::stopRequested() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

bool PipeParentLink::waitForRoom() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            waitingForRoom_ = false;
            if (stopping_) return false;
            // With 1023 undelivered a line passes and makes it 1024; the next one waits. The place
            // is reserved under the same lock as the test.
            if (undelivered_ < maxUndelivered && unwritten_ < maxUndelivered) {
                ++undelivered_;
                return true;
            }
            waitingForRoom_ = true;
        }
        // The main thread handling a line, or the writer writing one, wakes us; so does a stop.
        pollfd watched{wakeFd_, POLLIN, 0};
        while (::poll(&watched, 1, wakeFd_ < 0 ? withoutWakeMs : -1) < 0 && errno == EINTR) {
        }
        takeWake();
    }
}

void PipeParentLink::madeRoom(size_t& count) {
    bool waiting = false;
    {
        std::lock_guard lock(mutex_);
        // count refers to undelivered_ or unwritten_, so it may be touched only under the lock.
        --count;
        waiting = waitingForRoom_;
    }
    if (waiting) wake();
}

void PipeParentLink::wake() const {
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

void PipeParentLink::takeWake() const {
    std::uint64_t count = 0;
    (void)!::read(wakeFd_, &count, sizeof count);
}

void PipeParentLink::send(std::string line) {
    {
        std::lock_guard lock(mutex_);
        // Counted before the dispatch; otherwise the writer could finish first and take the
        // unsigned count below zero.
        ++unwritten_;
    }
    writeQueue_.dispatch([this, line = std::move(line)] {
        writeAll(output_, line);
        madeRoom(unwritten_);
    });
}

void PipeParentLink::flushBeforeExit() {
    // Both steps share one deadline: if draining takes 1.5 seconds, the log has 0.5 left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    writeQueue_.drain(deadline);
    Diag::flush(deadline);
}

}  // namespace linuxlayer
