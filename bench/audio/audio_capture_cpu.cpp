// CPU of a recording from a 48 kHz stereo virtual microphone fed with speech: the recorder (this
// process, the audio thread included) against the ffmpeg command line doing the same capture and
// conversion, with the same resampler and AAC coder. Needs a sound server; run it inside one:
//   tools/desktop_session.py run --parts sound -- BUILD/bench/audio_capture_cpu
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "AudioRecorder.h"
#include "platform/linux/aac/AacAudioFiles.h"
#include "platform/linux/pulse/PulseAudioDevices.h"
#include "platform/linux/pulse/PulseCapture.h"
#include "platform/linux/pulse/PulseLoop.h"
#include "platform/sim/SimRunLoop.h"

// Handed to posix_spawnp() below, so parec, paplay and ffmpeg inherit this process's environment,
// PULSE_SERVER included, and reach the same sound server.
extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr auto recordFor = 15s;
// Every generated file goes under this directory, because ~VirtualMicrophone() deletes the whole
// tree.
const std::filesystem::path work = std::filesystem::temp_directory_path() / "audio-capture-cpu-bench";
// BM_RecorderCpu writes it and BM_FfmpegCpu reads it, so the ratio depends on the recorder
// benchmarks being registered, and therefore run, first.
std::map<std::string, double> recorderCpuPerSecond;  // by format, for the ratio

// User and system time are added: 0.20 s user and 0.05 s system give 0.25. The sum covers all
// threads, so it can exceed the wall time.
double cpuSeconds(const rusage& usage) {
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Takes the strings by value because posix_spawnp() wants mutable char pointers; they point into
// `argv`, which lives until the call returns. The list must hold at least the program name. Gives
// -1 when the spawn reports an error, and otherwise a child the caller has to reap.
pid_t spawn(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

// The child's own CPU seconds once it has ended.
double waitForCpu(pid_t pid) {
    int status = 0;
    rusage usage{};
    // A failed wait gives 0, which BM_FfmpegCpu checks for before it divides by the figure.
    return ::wait4(pid, &status, 0, &usage) == pid ? cpuSeconds(usage) : 0;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

class VirtualMicrophone {
public:
    VirtualMicrophone() {
        std::filesystem::create_directories(work);
        const auto speech = (work / "speech.wav").string();
        // The order matters: the remapped source needs the null sink's monitor to exist, and sox
        // needs the file espeak-ng wrote. The first failure stops the chain and leaves ready_
        // false. sox joins six copies of the sentence into one longer file.
        ready_ = run("pactl load-module module-null-sink sink_name=bench48-feed rate=48000 channels=2 >/dev/null") &&
                 run("pactl load-module module-remap-source master=bench48-feed.monitor source_name=bench48 "
                     "channels=2 >/dev/null") &&
                 run("espeak-ng -w " + speech +
                     " 'The quick brown fox jumps over the lazy dog. Dictation turns "
                     "speech into text, one sentence after another.'") &&
                 run("sox " + speech + " " + speech + " " + speech + " " + speech + " " + speech + " " + speech + " " +
                     (work / "long.wav").string());
        if (!ready_) return;
        // The reader that keeps the null sink's clock honest asks for the latency of one capture
        // fragment, so the source runs at the pace a lone recorder would give it.
        clock_ = spawn({"parec", "--latency-msec=85", "--device=bench48-feed.monitor", "--raw", "/dev/null"});
        feeder_ = spawn({"paplay", "--device=bench48-feed", (work / "long.wav").string()});
        // Gives both children time to open their streams, so that the first recording doesn't
        // begin before the speech does.
        std::this_thread::sleep_for(500ms);
    }
    ~VirtualMicrophone() {
        for (const pid_t pid : {feeder_, clock_}) {
            // A pid of -1 must not reach kill(), where it would signal every process we may
            // signal. A player that has already finished is still our unreaped child, so kill()
            // succeeds and waitpid() collects it.
            if (pid > 0 && ::kill(pid, SIGTERM) == 0) ::waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(work);
    }
    bool ready() const { return ready_; }

private:
    bool ready_ = false;
    pid_t clock_ = -1;
    pid_t feeder_ = -1;
};

// `pulse` is declared first because devices and capture are built on a reference to it; members
// are destroyed in reverse, so it also goes last.
struct RealAudio {
    linuxlayer::PulseLoop pulse;
    linuxlayer::PulseAudioDevices devices{pulse};
    linuxlayer::PulseCapture capture{pulse};
    linuxlayer::AacAudioFiles files;
};

// An empty `result` means that the recorder did not start.
struct Take {
    std::optional<RecordingResult> result;
    double stopSeconds = 0;
};

// Makes one recording of `span` in real time. The loop and the recorder are new for each take,
// while `audio`, with its server connection, is shared between takes.
Take record(RealAudio& audio, const std::string& path, bool m4a, platform::Duration span) {
    std::filesystem::remove(path);
    sim::SimRunLoop loop{sim::SimRunLoop::Time::realTime};
    AudioRecorder recorder{loop, audio.devices, audio.capture, audio.files};
    recorder.onLevel = [](float level) { benchmark::DoNotOptimize(level); };
    // start() gives something that tests true when it fails, hence the early return with an empty
    // Take.
    if (recorder.start(path, m4a ? AudioFormatChoice::m4a : AudioFormatChoice::wav16, "bench48")) return {};
    // run() blocks until this timer stops the loop, so the timer has to be set before it.
    loop.startTimer(span, [&loop] { loop.stop(); });
    loop.run();
    // Only stop() is timed here; the span of the recording itself stays out of stop_ms.
    const auto begin = std::chrono::steady_clock::now();
    Take take{recorder.stop()};
    take.stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return take;
}

void BM_RecorderCpu(benchmark::State& state) {
    const bool m4a = state.range(0) != 0;
    state.SetLabel(m4a ? "m4a" : "wav16");
    RealAudio audio;
    // The helper runs for long: the connection to the server and the libraries' first use are paid
    // once, before this recording.
    record(audio, (work / "warm-up").string() + (m4a ? ".m4a" : ".wav"), m4a, 1s);
    const auto path = (work / (m4a ? "ours.m4a" : "ours.wav")).string();
    double cpu = 0, seconds = 0, stop = 0;
    for (auto _ : state) {
        // RUSAGE_SELF counts every thread of this process but not its running children, so parec
        // and paplay stay out of the figure. The interval also covers starting and stopping the
        // recorder.
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const auto take = record(audio, path, m4a, recordFor);
        ::getrusage(RUSAGE_SELF, &after);
        if (!take.result) {
            state.SkipWithError("the recorder did not start");
            return;
        }
        cpu = cpuSeconds(after) - cpuSeconds(before);
        seconds = take.result->duration;
        stop = take.stopSeconds;
    }
    // Divided by the length actually recorded, not by recordFor: 0.3 CPU seconds over 15 recorded
    // seconds is 0.02, shown as 20 ms per second and 2 percent of a core.
    recorderCpuPerSecond[m4a ? "m4a" : "wav16"] = cpu / seconds;
    state.counters["cpu_ms_per_s"] = cpu / seconds * 1000;
    state.counters["core_percent"] = cpu / seconds * 100;
    state.counters["recorded_s"] = seconds;
    state.counters["stop_ms"] = stop * 1000;
    // Read after stop(), when the file has its final size. 120000 bytes over 15 s is 960000 bits,
    // or 64 kbit/s.
    if (m4a) state.counters["file_kbit_s"] = double(std::filesystem::file_size(path)) * 8 / seconds / 1000;
}
BENCHMARK(BM_RecorderCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void BM_FfmpegCpu(benchmark::State& state) {
    const bool m4a = state.range(0) != 0;
    state.SetLabel(m4a ? "m4a" : "wav16");
    // The length asked of ffmpeg with -t, which is also the divisor for its CPU time.
    const auto seconds = double(std::chrono::seconds(recordFor).count());
    double cpu = 0;
    for (auto _ : state) {
        const auto path = (work / (m4a ? "ffmpeg.m4a" : "ffmpeg.wav")).string();
        std::vector<std::string> argv{"ffmpeg",
                                      "-nostdin",
                                      "-loglevel",
                                      "error",
                                      "-y",
                                      "-f",
                                      "pulse",
                                      "-fragment_size",
                                      "32768",
                                      "-i",
                                      "bench48",
                                      "-t",
                                      std::to_string(seconds),
                                      "-af",
                                      "aresample=resampler=soxr",
                                      "-ac",
                                      "1"};
        // The output path comes last in both branches, since ffmpeg applies the options before a
        // file name to that file.
        if (m4a)
            argv.insert(argv.end(), {"-ar", "24000", "-c:a", "aac", "-aac_coder", "fast", "-b:a", "64k", path});
        else
            argv.insert(argv.end(), {"-ar", "16000", "-c:a", "pcm_s16le", path});
        const pid_t pid = spawn(argv);
        if (pid < 0) {
            state.SkipWithError("ffmpeg did not start");
            return;
        }
        // Blocks until ffmpeg ends, so the figure covers its whole life, process start-up
        // included.
        cpu = waitForCpu(pid);
    }
    state.counters["cpu_ms_per_s"] = cpu / seconds * 1000;
    state.counters["core_percent"] = cpu / seconds * 100;
    const auto ours = recorderCpuPerSecond.find(m4a ? "m4a" : "wav16");
    // With a benchmark filter that leaves out the recorder there is no entry, and the ratio is not
    // reported.
    if (ours != recorderCpuPerSecond.end() && cpu > 0)
        state.counters["recorder_over_ffmpeg"] = ours->second / (cpu / seconds);
}
BENCHMARK(BM_FfmpegCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("PULSE_SERVER")) {
        std::printf("needs a sound server: tools/desktop_session.py run --parts sound -- %s\n", argv[0]);
        return 0;
    }
    // Lives until main() returns, so the source is fed throughout the benchmarks and the children
    // are stopped after them.
    VirtualMicrophone microphone;
    if (!microphone.ready()) {
        std::printf("could not set up the virtual microphone (pactl, espeak-ng, sox)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
