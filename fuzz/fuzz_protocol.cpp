// Bytes from the parent, cut into lines and dispatched on the simulated desktop, with virtual time
// moving between chunks so that deferred steps and timers run too.
#include <fcntl.h>
#include <cstddef>
#include <cstdint>

#include "AppDelegate.h"
#include "Log.h"
#include "ParentProtocol.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimParentLink.h"

namespace {

struct World {
    World() {
        Diag::setOutput(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        delegate.start();
    }
    sim::SimDesktop desk;
    sim::SimParentLink link{desk.loop};  // a live parent that says nothing on its own
    ParentProtocol parent{link};
    AppDelegate delegate{desk.desktop, link, parent};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One helper for the whole run, as in a real process: state carries over between inputs.
    static World* world = new World();
    const auto* bytes = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    while (start < size) {
        // A 0x01 byte moves the clock on by a second: long enough for every wait and hide delay.
        std::size_t end = start;
        while (end < size && bytes[end] != '\x01') ++end;
        world->link.write(std::string_view(bytes + start, end - start));
        world->desk.loop.runPending();
        if (end < size) world->desk.loop.advance(std::chrono::seconds(1));
        start = end + 1;
    }
    world->link.write("\n");
    world->desk.loop.advance(std::chrono::seconds(20));
    world->link.sentLines();
    return 0;
}
