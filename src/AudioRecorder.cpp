/*
 * Records a capture stream into a file, converting buffers from the stream's format to the file's.
 * start() creates the file, attachTap() opens a paused stream with a matching converter, and
 * startEngine() lets it run; tap() then measures, converts and writes until stop() drains the
 * converter and closes the file. When the route changes, configChanged() repeats the attach and
 * start steps against the same file, so the frame count and peak level carry on. ioLock_ keeps
 * tap() and stop() apart on the file, the converter and the totals.
 */
#include "AudioRecorder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "AudioInputDevice.h"
#include "Log.h"
#include "SystemErrorText.h"

namespace {

constexpr std::size_t tapFrames = 4096;
constexpr auto levelInterval = std::chrono::milliseconds(50);
// The fifth route change in a recording still rebuilds the stream; the sixth reports a failure
// instead. Only start() sets the count back to zero.
constexpr int routeChangeLimit = 5;

std::string refusalText(platform::CaptureRefusal::Kind kind) {
    using Kind = platform::CaptureRefusal::Kind;
    switch (kind) {
        case Kind::sourceGone: return "микрофон отключён";
        case Kind::serverGone: return "нет связи со звуковым сервером";
        case Kind::accessDenied: return "звуковой сервер не дал доступа к микрофону";
        case Kind::timedOut: return "звуковой сервер не ответил вовремя";
        case Kind::busy: return "микрофон занят другой программой";
        case Kind::other: break;
    }
    return "звуковой сервер не начал запись";
}

platform::AudioFileKind fileKind(AudioFormatChoice format) {
    return format == AudioFormatChoice::m4a ? platform::AudioFileKind::aacM4a : platform::AudioFileKind::wavPcm16;
}

}  // namespace

AudioRecorder::AudioRecorder(platform::Desktop& desktop)
    : AudioRecorder(desktop.loop, desktop.audioDevices, desktop.audioCapture, desktop.audioFiles) {}

AudioRecorder::AudioRecorder(platform::RunLoop& loop, platform::AudioDevices& devices, platform::AudioCapture& capture,
                             platform::AudioFiles& files)
    : loop_(loop), devices_(devices), capture_(capture), files_(files) {}

// Stopping here drops the stream while the lock, converter and file that tap() uses still exist.
AudioRecorder::~AudioRecorder() { stop(); }

std::optional<PipelineError> AudioRecorder::start(const std::string& path, AudioFormatChoice format,
                                                  const std::string& deviceUID) {
    stop();
    // Resolved once per recording: a rebuild after a route change opens the same source again.
    source_ = AudioInputDevice::deviceID(devices_, deviceUID).value_or("");

    auto created = files_.create(path, fileKind(format));
    if (!created) return PipelineError{"не удалось создать файл: " + systemErrorText(created.reason().value())};
    // No stream exists yet, so nothing else touches these fields.
    file_ = std::move(created).value();
    outFormat_ = file_->format();
    currentPath_ = path;
    framesWritten_ = 0;
    maxLevelObserved_ = 0;
    lastLevelSent_.reset();
    reconfigCount_ = 0;

    auto error = attachTap();
    if (!error) error = startEngine();
    if (error) {
        // The user reads our words; the platform's own, in its language, are for the log.
        if (!error->detail.empty()) Diag::log("запись не началась: " + error->text + " — " + error->detail);
        // A failed start leaves nothing behind: the file holds no audio, and the coordinator,
        // which deletes recordings only once they are stopped, would never see it again.
        engine_.reset();
        std::lock_guard lock(ioLock_);
        converter_.reset();
        file_.reset();
        outFormat_.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);  // ours: created exclusively a moment ago
        return error;
    }
    // Set last, so that after a failed start stop() has nothing to do.
    isRecording_ = true;
    return std::nullopt;
}

void AudioRecorder::prepare(AudioFormatChoice format) { files_.prepare(fileKind(format)); }

std::optional<PipelineError> AudioRecorder::attachTap() {
    // The route callback carries its stream's number. If the first stream is 1 and its replacement
    // 2, news tagged 1 no longer matches and is dropped on the main thread.
    const auto generation = ++streamGeneration_;
    platform::CaptureCallbacks callbacks{
        [this](const float* samples, std::size_t frames) { tap(samples, frames); },
        [this, generation](platform::RouteChange) { routeChanged(generation); },
    };
    auto stream = capture_.open(source_, tapFrames, std::move(callbacks));
    const auto input = stream ? stream->format() : platform::AudioFormat{};
    // Written as !(rate > 0) so that a NaN rate is refused too; `rate <= 0` would let it through.
    if (!(input.sampleRate > 0) || input.channels < 1) return PipelineError{"микрофон недоступен"};
    auto converter = outFormat_ ? files_.makeConverter(input, *outFormat_) : nullptr;
    if (!converter) return PipelineError{"не удалось создать конвертер аудио"};
    {
        std::lock_guard lock(ioLock_);
        converter_ = std::move(converter);
    }
    // The stream is still paused: its first frame arrives after start(), which publishes this.
    inputFormat_ = input;
    // Stored only after the checks above: an early return destroys the local stream and leaves
    // engine_ empty.
    engine_ = std::move(stream);
    return std::nullopt;
}

std::optional<PipelineError> AudioRecorder::startEngine() {
    const auto started = engine_->start();
    if (started) return std::nullopt;
    return PipelineError{refusalText(started.reason().kind), started.reason().serverText};
}

void AudioRecorder::tap(const float* samples, std::size_t frames) {
    const float level = rmsLevel(samples, frames, inputFormat_.channels);
    const auto now = loop_.now();
    // With buffers 20 ms apart, levels go out at 0, 60 and 120 ms: the gap must exceed 50 ms.
    if (!lastLevelSent_ || now - *lastLevelSent_ > levelInterval) {
        lastLevelSent_ = now;
        postToMain([this, level] {
            if (onLevel) onLevel(level);
        });
    }

    std::lock_guard lock(ioLock_);
    if (!file_ || !converter_ || !outFormat_) return;
    maxLevelObserved_ = std::max(maxLevelObserved_, level);
    converted_.clear();
    if (!converter_->convert(samples, frames, converted_) || converted_.empty()) return;
    // The failed buffer is left out of framesWritten_. The report is posted, so onFailure runs
    // without ioLock_ held and may call stop(), which takes that lock.
    if (const auto written = file_->write(converted_.data(), converted_.size()); !written) {
        postToMain([this, text = "ошибка записи файла: " + systemErrorText(written.reason().value())] {
            if (onFailure) onFailure(text);
        });
        return;
    }
    framesWritten_ += static_cast<std::int64_t>(converted_.size());
}

std::optional<RecordingResult> AudioRecorder::stop() {
    // A recording whose input vanished has no stream left, yet its file still holds the audio.
    if (!isRecording_) return std::nullopt;
    // Route news still queued for this stream now fails the comparison in routeChanged(), even if
    // another recording has begun by then.
    ++streamGeneration_;
    // Dropped before ioLock_ is taken, so the stream's teardown does not run under the lock that
    // tap() needs.
    engine_.reset();
    isRecording_ = false;
    const auto url = currentPath_;

    std::unique_lock lock(ioLock_);
    if (converter_ && outFormat_ && file_) {
        std::vector<float> tail;
        if (converter_->drain(tail) && !tail.empty()) {
            // The recording ends either way; a write that fails leaves the file as far as it got.
            (void)file_->write(tail.data(), tail.size());
            framesWritten_ += static_cast<std::int64_t>(tail.size());
        }
    }
    // Copied before the resets below, which discard the format.
    const double rate = outFormat_ ? outFormat_->sampleRate : 0;
    const auto frames = framesWritten_;
    const float maxLevel = maxLevelObserved_;
    file_.reset();  // completes the file on disk
    converter_.reset();
    outFormat_.reset();
    lock.unlock();

    if (!url) return std::nullopt;
    // 48000 frames at 16000 a second give 3.0 seconds; without a known rate the duration is 0, not
    // a division by zero.
    return RecordingResult{*url, rate > 0 ? static_cast<double>(frames) / rate : 0.0, maxLevel > silenceThreshold};
}

void AudioRecorder::routeChanged(std::uint64_t generation) {
    // This test may run off the main thread, hence the atomic flag. The generation is a plain
    // integer, so it is compared only in the posted work.
    if (!isRecording_) return;
    postToMain([this, generation] {
        // News from a stream that has been replaced since is about a route already rebuilt.
        if (generation == streamGeneration_) configChanged();
    });
}

void AudioRecorder::configChanged() {
    if (!isRecording_ || !engine_) return;
    if (++reconfigCount_ > routeChangeLimit) {
        if (onFailure) onFailure("аудиоустройство переключается снова и снова — запись завершена");
        return;
    }
    // The old stream goes first, so attachTap() changes inputFormat_ while no stream is delivering
    // frames.
    engine_.reset();
    auto error = attachTap();
    if (!error) error = startEngine();
    if (error) {
        engine_.reset();
        if (onFailure) onFailure("микрофон пропал — запись завершена");
        return;
    }
    Diag::log("аудиомаршрут сменился — тракт пересобран, запись продолжается");
}

void AudioRecorder::requestMicAccess(std::function<void(bool)> answer) {
    // Captures the loop rather than `this`, so the answer still arrives if the recorder is gone;
    // the loop itself must live until then.
    capture_.requestAccess([&loop = loop_, answer = std::move(answer)](bool allowed) {
        loop.post([answer, allowed] { answer(allowed); });
    });
}

void AudioRecorder::postToMain(std::function<void()> work) {
    // The weak pointer expires with the recorder, so work still queued at that moment is skipped
    // instead of using a dead `this`.
    loop_.post([alive = std::weak_ptr<int>(alive_), work = std::move(work)] {
        if (alive.lock()) work();
    });
}

float AudioRecorder::rmsLevel(const float* samples, std::size_t frames, int channels) {
    // Also keeps the division below away from zero frames.
    if (frames == 0 || channels < 1) return 0;
    float sum = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        // Only the first channel of the interleaved frames counts: with two channels, indexes 0,
        // 2, 4. Samples 0.3 and 0.4 give sqrt(0.25 / 2), about 0.35.
        const float sample = samples[i * static_cast<std::size_t>(channels)];
        sum += sample * sample;
    }
    return std::sqrt(sum / static_cast<float>(frames));
}
