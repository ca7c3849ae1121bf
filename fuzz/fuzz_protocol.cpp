// Bytes from the parent, cut into lines and dispatched on the simulated desktop, with virtual time
// moving between chunks so that deferred steps and timers run too.
#include <fcntl.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>

#include "AppDelegate.h"
#include "IPC.h"
#include "Log.h"
#include "platform/sim/SimDesktop.h"

namespace {

int quietParent() {
    int fds[2];
    if (::pipe(fds) != 0) __builtin_trap();
    return fds[0];  // the write end stays open: a live parent that says nothing on its own
}

struct World {
    World() {
        const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        IPC::shared().setOutput(sink);
        Diag::setOutput(sink);
        delegate.start();
    }
    sim::SimDesktop desk;
    ParentProtocol parent;
    AppDelegate delegate{desk.desktop, parent, quietParent()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One helper for the whole run, as in a real process: state carries over between inputs.
    static World* world = new World();
    LineReader reader([](Json message) { world->delegate.handle(message); });
    const auto* bytes = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    while (start < size) {
        // A 0x01 byte moves the clock on by a second: long enough for every wait and hide delay.
        std::size_t end = start;
        while (end < size && bytes[end] != '\x01') ++end;
        reader.feed(std::string_view(bytes + start, end - start));
        world->desk.loop.runPending();
        if (end < size) world->desk.loop.advance(std::chrono::seconds(1));
        start = end + 1;
    }
    reader.feed("\n");
    world->desk.loop.advance(std::chrono::seconds(20));
    return 0;
}
