#pragma once
// The microphone of the simulated desktop: the sources of SimAudioDevices, each at a chosen rate,
// with a test-scripted signal. A test's own thread stands in for the audio thread: every delivery
// runs the open stream's callback before it returns.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/AudioCapture.h"
#include "platform/sim/SimServices.h"

namespace sim {

class SimMicrophone final : public platform::AudioCapture {
public:
    explicit SimMicrophone(SimAudioDevices& devices);
    SimMicrophone(const SimMicrophone&) = delete;
    SimMicrophone& operator=(const SimMicrophone&) = delete;

    std::unique_ptr<platform::CaptureStream> open(const std::string& uid, std::size_t fragmentFrames,
                                                  platform::CaptureCallbacks callbacks) override;
    void requestAccess(std::function<void(bool)> answer) override { answer(allowed); }

    // What the test sets.
    std::map<std::string, double> sampleRates;             // per source; 48 kHz where absent
    std::string defaultSource;                             // empty or gone: the first source of the list
    std::map<std::string, int> refusing;                   // sources that refuse a stream, with the status
    std::optional<platform::CaptureRefusal> startFailure;  // streams refuse to start so
    bool allowed = true;

    // What the test reads.
    std::vector<std::string> systemLog;
    int streamsOpened = 0;
    std::size_t lastFragmentFrames = 0;
    bool streaming() const;  // a stream is open and started
    std::string streamSource() const;
    platform::AudioFormat streamFormat() const;

    // Deliveries in the open stream's format, cut into buffers of `bufferFrames`; nothing arrives
    // while no stream is started.
    void deliver(const std::vector<float>& interleaved, std::size_t bufferFrames = 4096);
    // The same value on every channel.
    void tone(double hz, float amplitude, double seconds, std::size_t bufferFrames = 4096);
    // Noise in syllable-like bursts of about 4 per second, peaking at `amplitude`.
    void speech(float amplitude, double seconds, std::size_t bufferFrames = 4096);
    void silence(double seconds, std::size_t bufferFrames = 4096);

    // The server tells the open stream that its route changed.
    void changeRoute(platform::RouteChange change);
    // Removes a source as a sound server does: a stream on it moves to the default input, or
    // fails when no input is left.
    void unplug(const std::string& uid);

private:
    class Stream;
    std::optional<std::string> resolve(const std::string& uid);
    std::vector<float> frames(double seconds, const std::function<float(double t)>& signal) const;

    SimAudioDevices& devices_;
    Stream* open_ = nullptr;  // the newest stream while it exists
};

}  // namespace sim
