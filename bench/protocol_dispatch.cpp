// Commands per second through the line reader and the dispatch, on the simulated desktop.
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include "AppDelegate.h"
#include "Log.h"
#include "ParentProtocol.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimParentLink.h"

namespace {

// One round of what a parent sends most: settings, progress, lists and noise.
const std::string kRound = R"({"type":"permissions"})"
                           "\n"
                           R"({"type":"status","state":"transcribing"})"
                           "\n"
                           R"({"type":"recent","items":[{"id":1,"text":"Привет, мир"},{"id":2,"text":"Второй текст"}]})"
                           "\n"
                           R"({"type":"config","config":{"autoPaste":true,"maxSeconds":120,"format":"m4a"}})"
                           "\n"
                           R"({"type":"list_devices"})"
                           "\n"
                           R"({"type":"unknown","x":[1,2,3]})"
                           "\n"
                           "not json at all\n";
// Must equal the number of newline-ended lines in kRound; the unknown type and the line that is
// not JSON count too.
constexpr int kCommandsPerRound = 7;

// Set-up stays outside the timed loop, and one delegate serves all iterations, so its state
// carries over from round to round. The link is declared before the delegate and so outlives it,
// as the delegate's destructor still calls stopReading() on it.
void CommandsThroughReaderAndDispatch(benchmark::State& state) {
    // Log lines go to /dev/null, so terminal output does not distort the timing.
    Diag::setOutput(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    sim::SimDesktop desk;
    sim::SimParentLink link(desk.loop);
    ParentProtocol events(link);
    AppDelegate delegate(desk.desktop, link, events);
    delegate.start();

    for (auto _ : state) {
        link.write(kRound);
        desk.loop.runPending();
        // Inside the loop, so its cost is part of the measured time; the result is not used.
        link.sentLines();
    }
    // Turns rounds into commands: 1000 iterations report 7000 items.
    state.SetItemsProcessed(state.iterations() * kCommandsPerRound);
}
BENCHMARK(CommandsThroughReaderAndDispatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
