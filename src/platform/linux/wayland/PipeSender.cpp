/*
 * Writes shared byte strings into pipes without blocking, any number side by side. send queues a
 * transfer and writes at once, writeMore resumes when a notifier reports room, and finish ends it
 * on completion, write error or stall. The notifier and timer callbacks each hold a list iterator,
 * which stays valid while other transfers come and go.
 */
#include "platform/linux/wayland/PipeSender.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <QObject>
#include <QSocketNotifier>

namespace linuxlayer {

namespace {

// As long as a reader may take nothing before it is dropped; as the X11 owner allows.
constexpr auto kStallTimeout = std::chrono::seconds(5);

}  // namespace

PipeSender::PipeSender(platform::RunLoop& loop) : loop_(loop) {}

// Transfers still open are dropped without calling their done handlers.
PipeSender::~PipeSender() {
    for (auto& transfer : transfers_) {
        loop_.cancelTimer(transfer.stall);
        transfer.notifier.reset();
        ::close(transfer.fd);
    }
}

void PipeSender::send(int fd, std::shared_ptr<const std::string> bytes, std::function<void(bool)> done) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    transfers_.push_back({fd, std::move(bytes), 0, std::move(done), nullptr, 0});
    // This may finish and erase the transfer, so nothing touches it afterwards.
    writeMore(std::prev(transfers_.end()));
}

void PipeSender::writeMore(Transfers::iterator transfer) {
    const auto& bytes = *transfer->bytes;
    const auto before = transfer->written;
    while (transfer->written < bytes.size()) {
        const auto put = ::write(transfer->fd, bytes.data() + transfer->written, bytes.size() - transfer->written);
        if (put > 0) {
            transfer->written += static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else if (put < 0 && errno == EAGAIN) {
            break;
        } else {
            return finish(transfer, false);  // the reader closed its end (EPIPE; SIGPIPE is ignored)
        }
    }
    // Empty bytes skip the loop and succeed here at once.
    if (transfer->written == bytes.size()) return finish(transfer, true);
    if (!transfer->notifier) {
        transfer->notifier = std::make_unique<QSocketNotifier>(transfer->fd, QSocketNotifier::Write);
        QObject::connect(transfer->notifier.get(), &QSocketNotifier::activated,
                         [this, transfer] { writeMore(transfer); });
    }
    // Only progress restarts the timer; a wakeup that writes nothing leaves the old deadline
    // running.
    if (transfer->written != before || transfer->stall == 0) watchStall(transfer);
}

void PipeSender::watchStall(Transfers::iterator transfer) {
    loop_.cancelTimer(transfer->stall);
    transfer->stall = loop_.startTimer(kStallTimeout, [this, transfer] {
        // This timer has fired, so its id is cleared before finish cancels.
        transfer->stall = 0;
        finish(transfer, false);
    });
}

void PipeSender::finish(Transfers::iterator transfer, bool written) {
    loop_.cancelTimer(transfer->stall);
    // The notifier may be the one calling us: it goes once its signal has returned.
    if (transfer->notifier) {
        transfer->notifier->setEnabled(false);
        transfer->notifier.release()->deleteLater();
    }
    ::close(transfer->fd);
    // The handler is moved out because erase destroys the transfer; it runs last, when the list no
    // longer holds this one.
    auto done = std::move(transfer->done);
    transfers_.erase(transfer);
    done(written);
}

}  // namespace linuxlayer
