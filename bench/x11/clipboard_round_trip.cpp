// How long the clipboard engine holds the main thread for a snapshot, and how long another program
// takes to read a restored representation from us, by size (large ones travel by INCR). Needs an X
// server and xclip; run it inside a session:
//   tools/desktop_session.py run --parts x -- BUILD/bench/clipboard_round_trip
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>

#include "platform/linux/qt/QtRunLoop.h"
#include "platform/linux/x11/X11Clipboard.h"
#include "platform/linux/x11/XcbConnection.h"

extern char** environ;

namespace {

constexpr const char* kTarget = "image/png";

pid_t spawn(const std::vector<std::string>& argv, const char* input = nullptr) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct Engine {
    linuxlayer::XcbConnection x;
    linuxlayer::QtRunLoop loop;
    linuxlayer::X11Clipboard clipboard{x, loop};
};

Engine& engine() {
    static Engine instance;
    return instance;
}

std::string payload(std::size_t bytes) {
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
    return data;
}

// xclip owns the clipboard with one target of the given size; the snapshot reads it.
void snapshotFromAnotherProgram(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string file = "/tmp/clipboard-bench-" + std::to_string(bytes);
    std::ofstream(file, std::ios::binary) << payload(bytes);
    const pid_t owner = spawn({"xclip", "-i", "-selection", "clipboard", "-t", kTarget, "-quiet"}, file.c_str());
    auto& e = engine();
    while (e.clipboard.itemTypes().empty()) QCoreApplication::processEvents();
    for (auto _ : state) {
        auto types = e.clipboard.itemTypes();  // not const: the benchmark may only pin down what it could change
        const auto data = e.clipboard.data(0, kTarget, {});
        if (!data || data.value().bytes.size() != bytes) state.SkipWithError("the snapshot lost bytes");
        benchmark::DoNotOptimize(types);
    }
    kill(owner, SIGTERM);
    waitpid(owner, nullptr, 0);
    std::remove(file.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// We own the clipboard with one representation; xclip reads it back, while our loop serves it.
void restoredReadByAnotherProgram(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    auto& e = engine();
    e.clipboard.write({{{kTarget, {payload(bytes), std::string(kTarget) + "/8"}}}});
    for (auto _ : state) {
        const pid_t reader = spawn({"xclip", "-o", "-selection", "clipboard", "-t", kTarget});
        int status = 0;
        while (waitpid(reader, &status, WNOHANG) == 0) QCoreApplication::processEvents();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(snapshotFromAnotherProgram)->Arg(1 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(restoredReadByAnotherProgram)->Arg(1 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!engine().x.usable()) {
        std::fprintf(stderr, "no X server: run inside tools/desktop_session.py run --parts x --\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
