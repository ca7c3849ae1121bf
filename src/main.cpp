// Picks the desktop layer, builds the application delegate and runs the loop.
#include <fcntl.h>
#include <unistd.h>

#include "AppDelegate.h"
#include "IPC.h"
#include "Log.h"
#include "platform/linux/LinuxDesktop.h"

namespace {

// Keeps a private copy of standard output for the protocol and points descriptor 1 at standard
// error, so that a library printing to stdout can never corrupt the parent's stream.
int guardProtocolOutput() {
    const int protocol = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (protocol < 0) return 1;
    ::dup2(2, 1);
    return protocol;
}

}  // namespace

int main(int argc, char** argv) {
    const int protocolFd = guardProtocolOutput();
    // The layer comes first: it settles how signals reach the main thread before any thread starts.
    linuxlayer::LinuxDesktop layer(argc, argv);
    IPC::shared().setOutput(protocolFd);

    AppDelegate delegate(layer.desktop());
    layer.onAbruptExit([&] {
        Diag::log("связь с дисплеем потеряна — выходим");
        delegate.requestTermination();
        IPC::shared().flushBeforeExit();
    });
    delegate.applicationDidFinishLaunching();
    layer.run();

    // Bounded, so a parent that has stopped reading cannot hold the helper. The teardown that
    // follows still runs (it hands the clipboard to a manager); nothing in it waits for the
    // writers, which live on, leaked, until the process ends.
    IPC::shared().flushBeforeExit();
    return 0;
}
