#pragma once
// Owns one dictation at a time, from the first press to the text in the user's application:
// the only component that knows where a dictation stands and decides what the user sees and
// what the parent is told.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Async.h"
#include "AudioRecorder.h"
#include "Config.h"
#include "FocusSnapshot.h"
#include "IndicatorWindow.h"
#include "MediaController.h"
#include "NotPastedReason.h"
#include "ParentEvents.h"
#include "Paster.h"
#include "Phase.h"
#include "Sounds.h"
#include "platform/Desktop.h"

class Coordinator {
public:
    // Tells `parent` what happened; both must outlive it.
    Coordinator(platform::Desktop& desktop, ParentEvents& parent);
    ~Coordinator();
    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    // Called on every change of phase, never twice with the same phase.
    std::function<void(Phase phase)> onPhaseChange;
    Phase phase() const { return phase_; }

    // Takes effect for what comes next; a running recording keeps its device, format and limit.
    void apply(const Config& config);
    // The record hotkey, the menu's start/stop item and the parent's `toggle`.
    void toggle();
    void handleStatus(const std::string& state);
    void handleResult(const std::string& text);
    void handleError(const std::string& message);
    // System sleep and termination: a running recording is handed over as if stopped.
    void shutdown();

    // What the indicator shows, for those who observe it.
    IndicatorModel& indicatorModel() { return indicator_.model(); }

private:
    void setPhase(Phase phase);
    void startRecording();
    void beginRecordingFlow();
    async::Detached startRecorderAfterMusicPause(std::string id, std::string path, FocusSnapshot snapshot);
    void startRecorder(const std::string& id, const std::string& path, const FocusSnapshot& snapshot);
    void invalidateLengthLimit();
    void stopAndProcess(const std::optional<std::string>& interrupted);
    void finishCancelled(const std::string& message);
    void cleanupAudio();
    // Ends a running capture without handing it over: the parent gave up on it.
    void discardRecording();
    async::Detached insert(std::string text, std::optional<std::string> id);
    void markCopied(const std::string& text, NotPastedReason reason);
    // The text is on the clipboard already: says so to the user and the parent.
    void showCopied(NotPastedReason reason);
    // The text reached neither the field nor the clipboard, whatever `why` kept it from the field:
    // only the parent has it now.
    void showNotCopied(NotPastedReason why);
    void notePermissionNeeded();
    void finishInsertion(const std::optional<std::string>& id);

    // Wraps `action` so that it does nothing once the coordinator is gone.
    template <typename Action>
    auto weakly(Action action) {
        return [alive = std::weak_ptr<const bool>(alive_), action = std::move(action)](auto&&... args) {
            if (!alive.expired()) action(std::forward<decltype(args)>(args)...);
        };
    }

    platform::Desktop& desktop_;
    ParentEvents& parent_;
    Phase phase_ = Phase::idle;
    AudioRecorder recorder_;
    MediaController media_;
    IndicatorController indicator_;
    Sounds sounds_;
    Paster paster_;
    Config config_;
    std::optional<FocusSnapshot> snapshot_;
    std::optional<std::string> currentID_;
    std::optional<std::string> currentAudioPath_;
    std::optional<platform::TimerId> maxDurationTimer_;
    bool accessHintShown_ = false;
    // The dictation the recorder was last started for: a capture left running by an abandoned
    // dictation is not this one's audio.
    std::optional<std::string> recordingID_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
