// Offline figures of the real conversion and file chain (libsoxr, VisualOn AAC), no sound server needed:
//  - the converter at 48 kHz stereo -> 16 kHz mono: SNR of a 997 Hz sine, gain at 7 kHz, and the
//    rejection of tones at 8.2, 9 and 12 kHz that would alias; its CPU per audio second;
//  - the recorder's stop latency after 10 s and 60 s of capture, WAV and AAC;
//  - the AAC encoder on speech and on silence: CPU per audio second and bit rate against the
//    64 kbit/s asked for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AudioRecorder.h"
#include "ToneAnalysis.h"
#include "platform/linux/aac/AacAudioFiles.h"
#include "platform/linux/aac/AacEncoder.h"
#include "platform/linux/audio/Pcm16.h"
#include "platform/linux/audio/SoxrConverter.h"
#include "platform/sim/SimDesktop.h"

namespace {

void BM_ConverterQuality(benchmark::State& state) {
    const auto to16k = [] { return linuxlayer::SoxrConverter::make({tones::inputRate, 2}, {tones::outputRate, 1}); };
    const auto sine997 = tones::stereoSine(997, 2, 0.5f);
    for (auto _ : state) benchmark::DoNotOptimize(tones::convert(*to16k(), sine997));
    state.counters["snr_997Hz_dB"] = tones::snr(tones::steady(tones::convert(*to16k(), sine997)), 997);
    state.counters["gain_7kHz_dB"] = tones::gain(*to16k(), 7000);
    state.counters["reject_8k2_dB"] = tones::gain(*to16k(), 8200);
    state.counters["reject_9k_dB"] = tones::gain(*to16k(), 9000);
    state.counters["reject_12k_dB"] = tones::gain(*to16k(), 12000);
    state.counters["audio_s"] = benchmark::Counter(2.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConverterQuality)->Unit(benchmark::kMillisecond);

// Time of stop() after `seconds` of 48 kHz stereo capture: drain, encoder flush, trailer, close.
void BM_StopLatency(benchmark::State& state) {
    const double seconds = double(state.range(0));
    const auto format = state.range(1) ? AudioFormatChoice::m4a : AudioFormatChoice::wav16;
    sim::SimDesktop sim;
    sim.audioDevices.list = {{"mic", "Mic", 2}};
    linuxlayer::AacAudioFiles files;
    AudioRecorder recorder(sim.loop, sim.audioDevices, sim.microphone, files);
    const auto dir = std::filesystem::temp_directory_path() / "stop-latency-bench";
    std::filesystem::create_directories(dir);
    int take = 0;
    for (auto _ : state) {
        const auto path = (dir / ("take" + std::to_string(take++) + (state.range(1) ? ".m4a" : ".wav"))).string();
        if (recorder.start(path, format, "mic")) {
            state.SkipWithError("start failed");
            break;
        }
        sim.microphone.speech(0.3f, seconds);
        sim.loop.runPending();
        const auto begin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(recorder.stop());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StopLatency)
    ->ArgsProduct({{10, 60}, {0, 1}})
    ->ArgNames({"seconds", "m4a"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Speech from espeak-ng at 24 kHz, the encoder's input rate.
std::vector<float> speech24k() {
    const auto wav = std::filesystem::temp_directory_path() / "aac-coder-bench.wav";
    const std::string command = "espeak-ng -w " + wav.string() +
                                " 'The quick brown fox jumps over the lazy dog. Dictation turns speech into "
                                "text, one sentence after another, while the microphone keeps listening.'";
    std::vector<float> speech;
    if (std::system(command.c_str()) != 0) return speech;
    std::FILE* in = std::fopen(wav.c_str(), "rb");
    std::vector<std::int16_t> pcm;
    if (in && std::fseek(in, 44, SEEK_SET) == 0) {
        std::int16_t sample = 0;
        while (std::fread(&sample, sizeof sample, 1, in) == 1) pcm.push_back(sample);
    }
    if (in) std::fclose(in);
    std::filesystem::remove(wav);
    std::vector<float> mono(pcm.size());
    std::transform(pcm.begin(), pcm.end(), mono.begin(), [](std::int16_t s) { return float(s) / 32768.0f; });
    linuxlayer::SoxrConverter::make({22050, 1}, {24000, 1})->convert(mono.data(), mono.size(), speech);
    return speech;
}

void BM_AacEncoder(benchmark::State& state) {
    static const auto speech = speech24k();
    const bool silent = state.range(0) != 0;
    state.SetLabel(silent ? "silence" : "speech");
    if (speech.empty()) {
        state.SkipWithError("no speech from espeak-ng");
        return;
    }
    std::vector<std::int16_t> pcm(speech.size());
    if (!silent) std::transform(speech.begin(), speech.end(), pcm.begin(), linuxlayer::pcm16);
    constexpr auto frameSamples = std::size_t{linuxlayer::AacEncoder::frameSamples};
    std::int64_t bytes = 0;
    std::vector<std::uint8_t> frame;
    for (auto _ : state) {
        auto encoder = linuxlayer::AacEncoder::make(24000, 64000);
        if (!encoder) {
            state.SkipWithError("no encoder");
            return;
        }
        bytes = 0;
        for (std::size_t first = 0; first + frameSamples <= pcm.size(); first += frameSamples) {
            if (encoder.value()->encode(pcm.data() + first, frame)) bytes += std::int64_t(frame.size());
        }
    }
    const double seconds = double(pcm.size() / frameSamples * frameSamples) / 24000;
    state.counters["kbit_s"] = double(bytes) * 8 / seconds / 1000;
    state.counters["audio_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AacEncoder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
