// The helper on the simulated desktop, in real time: the fast tier's stand-in for the shipped
// binary, so that the protocol can be driven as a process without any display.
#include <csignal>
#include <thread>

#include "AppDelegate.h"
#include "ParentProtocol.h"
#include "platform/linux/system/PipeParentLink.h"
#include "platform/sim/SimDesktop.h"

int main() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const int protocolFd = linuxlayer::PipeParentLink::guardStandardOutput();

    sim::SimDesktop sim(sim::SimRunLoop::Time::realTime);
    // Signals arrive as they would on the real desktop: as a termination request on the main thread.
    std::thread([&sim, signals] {
        int got = 0;
        while (sigwait(&signals, &got) == 0) sim.loop.post([&sim] { sim.termination.request(); });
    }).detach();

    // Never destroyed, as in the shipped helper: its writer may be stuck on a parent that stopped reading.
    auto& link = *new linuxlayer::PipeParentLink(sim.loop, 0, protocolFd);
    ParentProtocol parent(link);
    AppDelegate delegate(sim.desktop, link, parent);
    delegate.start();
    sim.loop.run();

    link.flushBeforeExit();
    return 0;
}
