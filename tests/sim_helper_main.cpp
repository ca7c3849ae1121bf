// The helper on the simulated desktop, in real time: the fast tier's stand-in for the shipped
// binary, so that the protocol can be driven as a process without any display.
#include <fcntl.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <csignal>
#include <thread>

#include "AppDelegate.h"
#include "IPC.h"
#include "platform/sim/SimDesktop.h"

int main() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const int protocolFd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    ::dup2(2, 1);
    IPC::shared().setOutput(protocolFd);

    sim::SimDesktop sim(sim::SimRunLoop::Time::realTime);
    // Signals arrive as they would on the real desktop: as a termination request on the main thread.
    std::thread([&sim, signals] {
        int got = 0;
        while (sigwait(&signals, &got) == 0) sim.loop.post([&sim] { sim.termination.request(); });
    }).detach();

    ParentProtocol parent;
    AppDelegate delegate(sim.desktop, parent);
    delegate.start();
    sim.loop.run();

    IPC::shared().flushBeforeExit();
    return 0;
}
