/*
 * Gives recorder tests a recorder on a simulated desktop and a reader for the WAV files it leaves.
 * A test starts a take through the fixture, drives the simulation, calls settle so that queued
 * callbacks reach levels and failures, then reads the file back. Files go to a fresh directory
 * that is deleted with the fixture.
 */
#pragma once
// A recorder on the simulated desktop, writing into a private directory, with its reports kept.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioRecorder.h"
#include "CapturedLog.h"
#include "platform/sim/SimDesktop.h"

struct WavContents {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t dataBytes = 0;
    std::vector<std::int16_t> samples;
};

inline WavContents readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    WavContents wav;
    // Shorter than the fixed 44-byte header: every field stays zero, as it does for a file that
    // cannot be opened.
    if (bytes.size() < 44) return wav;
    auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        // Little-endian: bytes 80 3E give 0x80 | 0x3E << 8 = 16000.
        for (int i = 0; i < n; ++i) v |= std::uint32_t(std::uint8_t(bytes[at + std::size_t(i)])) << (8 * i);
        return v;
    };
    wav.channels = static_cast<std::uint16_t>(le(22, 2));
    wav.rate = le(24, 4);
    wav.bits = static_cast<std::uint16_t>(le(34, 2));
    wav.dataBytes = le(40, 4);
    // Samples are read from the bytes present, not from dataBytes, so a test can compare the two.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        wav.samples.push_back(static_cast<std::int16_t>(le(at, 2)));
    return wav;
}

class RecorderFixture : public testing::Test {
protected:
    RecorderFixture() {
        // mkdtemp replaces the X's in place, so this must be a writable array.
        char pattern[] = "/tmp/recorder-test-XXXXXX";
        dir = ::mkdtemp(pattern);
        recorder.onLevel = [this](float level) { levels.push_back(level); };
        recorder.onFailure = [this](std::string text) { failures.push_back(std::move(text)); };
    }
    ~RecorderFixture() override { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name = "take.wav") const { return dir + "/" + name; }

    void startOrFail(AudioFormatChoice format = AudioFormatChoice::wav16, const std::string& uid = "") {
        const auto error =
            recorder.start(path(format == AudioFormatChoice::m4a ? "take.m4a" : "take.wav"), format, uid);
        ASSERT_FALSE(error) << error->description();
    }
    // Lets the main thread run what the audio thread queued.
    void settle() { sim.loop.runPending(); }

    // Declared before the recorder so that the log is captured for the recorder's whole life; sim
    // must also outlive the recorder built on its desktop.
    CapturedLog output;
    std::string dir;
    sim::SimDesktop sim;
    AudioRecorder recorder{sim.desktop};
    std::vector<float> levels;
    std::vector<std::string> failures;
};
