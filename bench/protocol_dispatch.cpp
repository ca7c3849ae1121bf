// Commands per second through the line reader and the dispatch, on the simulated desktop.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include "AppDelegate.h"
#include "IPC.h"
#include "Log.h"
#include "platform/sim/SimDesktop.h"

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
constexpr int kCommandsPerRound = 7;

void CommandsThroughReaderAndDispatch(benchmark::State& state) {
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    IPC::shared().setOutput(sink);
    Diag::setOutput(sink);
    int parent[2];
    if (::pipe(parent) != 0) return;  // the write end stays open: a live, quiet parent

    sim::SimDesktop desk;
    ParentProtocol events;
    AppDelegate delegate(desk.desktop, events, parent[0]);
    delegate.start();
    LineReader reader([&](Json message) { delegate.handle(message); });

    for (auto _ : state) {
        reader.feed(kRound);
        desk.loop.runPending();
    }
    IPC::shared().flush();
    state.SetItemsProcessed(state.iterations() * kCommandsPerRound);
}
BENCHMARK(CommandsThroughReaderAndDispatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
