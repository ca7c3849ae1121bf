/*
 * Turns termination signals into a handler call from the Qt event loop: the constructor routes
 * them to a descriptor, and onRequest() watches it.
 */
#include "platform/linux/system/SignalTermination.h"

#include <sys/signalfd.h>
#include <unistd.h>
#include <csignal>

namespace linuxlayer {

SignalTermination::SignalTermination() {
    // A parent that vanished must not kill us through a write to its pipe; the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    // Blocking keeps the default action from ending the process and leaves the signals pending for
    // the signalfd.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

SignalTermination::~SignalTermination() {
    // The notifier goes first, because it still watches the descriptor closed next.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void SignalTermination::onRequest(std::function<void()> handler) {
    handler_ = std::move(handler);
    // A later call only replaces the handler, which the existing notifier looks up when it fires.
    if (fd_ < 0 || notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        signalfd_siginfo info;
        bool requested = false;
        while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) requested = true;
        if (requested && handler_) handler_();
    });
}

}  // namespace linuxlayer
