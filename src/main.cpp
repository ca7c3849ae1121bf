// Picks the desktop layer, builds the application delegate and runs the loop.
#include <malloc.h>

#include "AppDelegate.h"
#include "Log.h"
#include "ParentProtocol.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/system/CommandLineOptions.h"
#include "platform/linux/system/PipeParentLink.h"

int main(int argc, char** argv) {
    if (const auto code = linuxlayer::answerOptions(argc, argv, DICTATION_VERSION)) return *code;
    // A saved clipboard (megabytes of images) must go back to the system once it is restored:
    // blocks this large are mapped on their own, and unmapped when freed, whatever sizes came
    // before (by default glibc raises the threshold to the largest block freed, and keeps those).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    const int protocolFd = linuxlayer::PipeParentLink::guardStandardOutput();
    // The layer comes first: it settles how signals reach the main thread before any thread starts.
    linuxlayer::LinuxDesktop layer(argc, argv);
    // Never destroyed: on the way out its writer may be stuck in a write to a parent that has
    // stopped reading, and a destructor joining it would keep the process from ending.
    auto& link = *new linuxlayer::PipeParentLink(layer.desktop().loop, 0, protocolFd);

    ParentProtocol parent(link);
    AppDelegate delegate(layer.desktop(), link, parent);
    layer.onAbruptExit([&] {
        Diag::log("связь с дисплеем потеряна — выходим");
        delegate.requestTermination();
        link.flushBeforeExit();
    });
    delegate.start();
    layer.run();

    // Bounded, so a parent that has stopped reading cannot hold the helper. The teardown that
    // follows still runs (it hands the clipboard to a manager); nothing in it waits for the
    // writers, which live on, leaked, until the process ends.
    link.flushBeforeExit();
    return 0;
}
