#pragma once
// Captures the microphone into one audio file per dictation, reports the input level while it
// runs, and rebuilds its capture chain when the audio route changes under it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Config.h"
#include "platform/AudioCapture.h"
#include "platform/AudioFiles.h"
#include "platform/Desktop.h"

struct RecordingResult {
    std::string path;
    double duration = 0;     // seconds of audio in the file
    bool hadSignal = false;  // some buffer was louder than silence
};

class AudioRecorder {
public:
    // A buffer whose RMS is above this counts as signal (about -48 dB of full scale).
    static constexpr float silenceThreshold = 0.004f;

    explicit AudioRecorder(platform::Desktop& desktop);
    AudioRecorder(platform::RunLoop& loop, platform::AudioDevices& devices, platform::AudioCapture& capture,
                  platform::AudioFiles& files);
    // Ends a running capture and closes its file.
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Main thread, both of them.
    std::function<void(float level)> onLevel;
    std::function<void(std::string text)> onFailure;

    // Main thread. Ends a capture in progress first. `deviceUID` empty or unknown: the default
    // input. Nothing on success.
    [[nodiscard]] std::optional<PipelineError> start(const std::string& path, AudioFormatChoice format,
                                                     const std::string& deviceUID);
    // Main thread. Recordings in `format` are coming: what they need loads in the background, so
    // that a start does not wait for it.
    void prepare(AudioFormatChoice format);
    // Main thread. Nothing when no capture was running.
    std::optional<RecordingResult> stop();
    bool isRecording() const { return isRecording_; }

    // Whether capture is allowed; the answer always arrives later, on the main thread.
    void requestMicAccess(std::function<void(bool allowed)> answer);

private:
    std::optional<PipelineError> attachTap();
    std::optional<PipelineError> startEngine();
    void tap(const float* samples, std::size_t frames);
    void routeChanged(std::uint64_t generation);
    void configChanged();
    // Runs `work` on the main thread unless the recorder is gone by then.
    void postToMain(std::function<void()> work);
    static float rmsLevel(const float* samples, std::size_t frames, int channels);

    platform::RunLoop& loop_;
    platform::AudioDevices& devices_;
    platform::AudioCapture& capture_;
    platform::AudioFiles& files_;

    std::unique_ptr<platform::CaptureStream> engine_;
    std::unique_ptr<platform::AudioFile> file_;
    std::unique_ptr<platform::AudioConverter> converter_;
    std::optional<platform::AudioFormat> outFormat_;
    std::optional<std::string> currentPath_;
    std::atomic<bool> isRecording_ = false;
    std::int64_t framesWritten_ = 0;
    float maxLevelObserved_ = 0;
    std::optional<platform::TimePoint> lastLevelSent_;  // nothing: the distant past
    int reconfigCount_ = 0;
    std::mutex ioLock_;

    std::string source_;                  // what the engine records from; empty: the default input
    platform::AudioFormat inputFormat_;   // the format of the engine's frames
    std::vector<float> converted_;        // the tap's output buffer, reused across calls
    std::uint64_t streamGeneration_ = 0;  // tells a replaced stream's late news apart
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
