#include "Coordinator.h"

#include <array>
#include <charconv>
#include <chrono>
#include <filesystem>

#include "AccessRefusalText.h"
#include "Log.h"
#include "Paster.h"
#include "Uuid.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* microphoneRefused = "Нет доступа к микрофону — открыли окно Орванта, там что делать.";
constexpr double shortestUsableSeconds = 0.4;
// A timer counts in 64-bit nanoseconds, which overflow after 292 years and would fire at once;
// no recording runs for a century, so a longer limit is no limit.
constexpr double longestLimitSeconds = 100.0 * 365 * 24 * 60 * 60;

// One decimal, whatever the process locale says about the decimal separator.
std::string oneDecimal(double value) {
    std::array<char, 32> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string("0.0");
}

platform::Duration seconds(double value) {
    return std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(value));
}

}  // namespace

Coordinator::Coordinator(platform::Desktop& desktop, ParentEvents& parent)
    : desktop_(desktop),
      parent_(parent),
      recorder_(desktop),
      media_(desktop),
      indicator_(desktop),
      sounds_(desktop.sounds),
      paster_(desktop.loop, desktop.clipboard, desktop.keySynth) {
    recorder_.onLevel = weakly([this](float level) { indicator_.model().setLevel(level); });
    recorder_.onFailure = weakly([this](const std::string& message) {
        // A capture left running by an abandoned dictation may fail while the next one waits to start.
        if (phase_ != Phase::recording || recordingID_ != currentID_) return;
        Diag::log("запись прервана: " + message);
        stopAndProcess(message);
    });
    IndicatorModel& model = indicator_.model();
    model.onDismiss = weakly([this] { indicator_.hide(0); });
    model.onOpenAccessHelp = weakly([this] {
        indicator_.hide(0);
        parent_.openAccessibilityHelp();
    });
}

Coordinator::~Coordinator() { invalidateLengthLimit(); }

void Coordinator::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    if (onPhaseChange) onPhaseChange(phase);
}

void Coordinator::apply(const Config& config) {
    config_ = config;
    recorder_.prepare(config.format);
    sounds_.enabled = config.sounds;
    indicator_.showText = config.showStatusText;
    indicator_.scale = config.indicatorScale;
    indicator_.model().setHotkeyTitle(config.recordHotkey.display(desktop_.keyboard));
    indicator_.model().setShowHotkeyHint(config.showHotkeyHint);
}

void Coordinator::toggle() {
    // Switched off, the helper starts nothing new; a recording already running must still stop.
    if (!config_.enabled && phase_ != Phase::recording) return;
    switch (phase_) {
        case Phase::idle: startRecording(); break;
        case Phase::recording: stopAndProcess(std::nullopt); break;
        case Phase::processing: break;
    }
}

void Coordinator::handleStatus(const std::string& state) {
    if (phase_ != Phase::processing) return;
    if (state == "transcribing") {
        indicator_.update(IndicatorState::transcribing());
    } else if (state == "postprocessing") {
        indicator_.update(IndicatorState::postprocessing());
    }
}

void Coordinator::handleError(const std::string& message) {
    // The parent has given up on this dictation: nothing of it may go on behind the user's back.
    discardRecording();
    cleanupAudio();
    media_.resumeIfPausedByUs();
    // An insertion under way stops at its next step; the user's clipboard comes back now, before
    // a next dictation could save our text as theirs.
    paster_.giveClipboardBack();
    setPhase(Phase::idle);
    currentID_.reset();
    const IndicatorState shown = IndicatorState::error(message);
    if (indicator_.model().state().kind() == IndicatorState::Kind::hidden) {
        indicator_.show(shown, std::nullopt);
    } else {
        indicator_.update(shown);
    }
    indicator_.hide(6.0);
    sounds_.play(platform::Sound::failed);
    Diag::log("ошибка обработки: " + message);
}

void Coordinator::discardRecording() {
    if (phase_ != Phase::recording) return;
    invalidateLengthLimit();
    if (recorder_.isRecording()) (void)recorder_.stop();
    recordingID_.reset();
}

void Coordinator::shutdown() {
    if (phase_ == Phase::recording) stopAndProcess(std::nullopt);
    media_.resumeIfPausedByUs();
    paster_.giveClipboardBack();  // an insertion cut short by the way out still owes it
}

// ---- Start ----------------------------------------------------------------------------------

void Coordinator::startRecording() {
    recorder_.requestMicAccess(weakly([this](bool allowed) {
        // Acted on as a task of its own, even when the answer came at once.
        desktop_.loop.post(weakly([this, allowed] {
            if (allowed) {
                beginRecordingFlow();
                return;
            }
            indicator_.show(IndicatorState::error(microphoneRefused), std::nullopt);
            indicator_.hide(6.0);
            sounds_.play(platform::Sound::failed);
            parent_.permissionNeeded(ParentEvents::Permission::microphone);
        }));
    }));
}

void Coordinator::beginRecordingFlow() {
    if (phase_ != Phase::idle) return;
    snapshot_ = FocusSnapshot::capture(desktop_);
    const bool musicSilenced = config_.muteAudio && media_.pauseIfPlaying();

    std::string id = randomUuid();
    std::string path =
        desktop_.workspace.temporaryDirectory() + "/ov-dictation-" + id + "." + fileExtension(config_.format);
    currentID_ = id;
    currentAudioPath_ = path;
    setPhase(Phase::recording);

    if (musicSilenced) {
        startRecorderAfterMusicPause(std::move(id), std::move(path), *snapshot_);
    } else {
        startRecorder(id, path, *snapshot_);
    }
}

async::Detached Coordinator::startRecorderAfterMusicPause(std::string id, std::string path, FocusSnapshot snapshot) {
    co_await async::sleepFor(desktop_.loop, 250ms, alive_);  // the player's fade-out must not reach the microphone
    startRecorder(id, path, snapshot);
}

void Coordinator::startRecorder(const std::string& id, const std::string& path, const FocusSnapshot& snapshot) {
    if (phase_ != Phase::recording || currentID_ != id) return;  // stopped or replaced meanwhile

    if (auto failure = recorder_.start(path, config_.format, config_.micDeviceUID)) {
        const std::string description = failure->description();
        indicator_.show(IndicatorState::error("Сбой записи: " + description), snapshot.screen(desktop_));
        indicator_.hide(6.0);
        sounds_.play(platform::Sound::failed);
        media_.resumeIfPausedByUs();
        currentID_.reset();
        setPhase(Phase::idle);
        Diag::log("старт записи не удался: " + description);
        return;
    }
    recordingID_ = id;
    indicator_.show(IndicatorState::listening(), snapshot.screen(desktop_));
    sounds_.play(platform::Sound::recordingStarted);
    parent_.recordingStarted(snapshot.appName);
    Diag::log("запись начата, приложение: " + snapshot.appID);

    invalidateLengthLimit();
    if (config_.maxSeconds > 0 && config_.maxSeconds < longestLimitSeconds) {
        maxDurationTimer_ = desktop_.loop.startTimer(seconds(config_.maxSeconds), [this, id] {
            desktop_.loop.post(weakly([this, id] {
                if (phase_ != Phase::recording || currentID_ != id) return;
                Diag::log("достигнут потолок длительности — останавливаем запись");
                stopAndProcess(std::nullopt);
            }));
        });
    }
}

void Coordinator::invalidateLengthLimit() {
    if (maxDurationTimer_) desktop_.loop.cancelTimer(*maxDurationTimer_);
    maxDurationTimer_.reset();
}

// ---- Stop -----------------------------------------------------------------------------------

void Coordinator::stopAndProcess(const std::optional<std::string>& interrupted) {
    if (phase_ != Phase::recording) return;
    invalidateLengthLimit();

    if (!recorder_.isRecording() || recordingID_ != currentID_) {
        // The start step has not run yet (or failed): nothing was recorded for this dictation.
        currentID_.reset();
        media_.resumeIfPausedByUs();
        indicator_.hide(0);
        setPhase(Phase::idle);
        return;
    }

    const auto recording = recorder_.stop();
    media_.resumeIfPausedByUs();
    sounds_.play(platform::Sound::recordingStopped);

    if (!recording || recording->duration < shortestUsableSeconds) {
        const bool hasInterruption = interrupted && !interrupted->empty();
        finishCancelled(hasInterruption ? *interrupted : "Запись слишком короткая");
        return;
    }
    if (!recording->hadSignal) {
        finishCancelled("Речи не обнаружено");
        return;
    }

    setPhase(Phase::processing);
    indicator_.update(IndicatorState::transcribing());
    parent_.audioReady(currentID_.value_or(""), recording->path, recording->duration,
                       snapshot_ ? snapshot_->appName : "", snapshot_ ? snapshot_->appID : "");
    Diag::log("запись завершена: " + oneDecimal(recording->duration) + " с, отправлена на распознавание");
}

void Coordinator::finishCancelled(const std::string& message) {
    cleanupAudio();
    indicator_.update(IndicatorState::notice(message));
    indicator_.hide(2.0);
    setPhase(Phase::idle);
    currentID_.reset();
    parent_.cancelled(message);
    Diag::log("отмена: " + message);
}

void Coordinator::cleanupAudio() {
    if (!currentAudioPath_) return;
    std::error_code ignored;
    std::filesystem::remove(*currentAudioPath_, ignored);
    currentAudioPath_.reset();
}

// ---- Result ---------------------------------------------------------------------------------

void Coordinator::handleResult(const std::string& text) {
    if (phase_ != Phase::processing) return;
    cleanupAudio();  // the parent has read the audio
    insert(Paster::pasteableText(text), currentID_);
}

async::Detached Coordinator::insert(std::string text, std::optional<std::string> id) {
    // An `error` may end this dictation at any wait, and the user may start the next one: from
    // then on this insertion touches nothing. The error gives the user's clipboard back itself.
    // The waits are bound to the coordinator and its paster, so none resumes once they are gone.
    const auto current = [this, id] { return phase_ == Phase::processing && currentID_ == id; };
    // A task of its own: the command that brought the text returns first.
    co_await async::nextTurn(desktop_.loop, alive_);
    if (!current()) co_return;

    if (!config_.autoPaste) {
        markCopied(text, NotPastedReason::autoPasteOff);
        finishInsertion(id);
        co_return;
    }
    if (!snapshot_) {
        markCopied(text, NotPastedReason::noFocusSnapshot);
        finishInsertion(id);
        co_return;
    }

    const FocusSnapshot snapshot = *snapshot_;  // a new recording may replace the member meanwhile
    const auto verdict = co_await snapshot.validateForInsertion(desktop_).boundTo(alive_);
    if (!current()) co_return;
    Diag::log("вставка: verdict=" + std::string(FocusSnapshot::name(verdict)) + " app=" + snapshot.appID +
              " axTrusted=" + (desktop_.trust.isTrusted() ? "true" : "false"));
    if (verdict == FocusSnapshot::ValidationResult::appGone) {
        markCopied(text, NotPastedReason::appGone);
        finishInsertion(id);
        co_return;
    }
    if (verdict == FocusSnapshot::ValidationResult::cannotConfirm) {
        markCopied(text, NotPastedReason::focusElsewhere);
        finishInsertion(id);
        co_return;
    }

    // Named: GCC 12 destroys twice a lambda that holds a string and is a temporary of a co_await.
    const auto reportPasted = [this, app = snapshot.appName] {
        indicator_.update(IndicatorState::success());
        indicator_.hide(1.2);
        parent_.inserted(app);
    };
    const auto outcome = co_await paster_.paste(text, config_.restoreClipboard, current, reportPasted);
    switch (outcome) {
        case Paster::Outcome::abandoned: co_return;
        case Paster::Outcome::notReceived: showCopied(NotPastedReason::notReceived); break;
        case Paster::Outcome::notCopied: showNotCopied(NotPastedReason::clipboardUnavailable); break;
        case Paster::Outcome::pasted: break;
    }
    finishInsertion(id);
}

void Coordinator::markCopied(const std::string& text, NotPastedReason reason) {
    if (desktop_.clipboard.writeText(text)) {
        showCopied(reason);
    } else {
        showNotCopied(reason);
    }
}

void Coordinator::showCopied(NotPastedReason reason) {
    indicator_.model().setPasteShortcut(desktop_.keySynth.pasteShortcutName());
    if (desktop_.trust.isTrusted()) {
        indicator_.update(IndicatorState::successCopied());
        indicator_.hide(1.8);
    } else {
        indicator_.update(IndicatorState::accessNeeded());
        indicator_.hide(14.0);
        notePermissionNeeded();
    }
    parent_.notInserted(std::string(reasonText(reason)));
    Diag::log("вставка не выполнена (" + std::string(reasonText(reason)) + "), текст скопирован");
    if (!desktop_.trust.isTrusted())
        Diag::log(std::string("доступ к вводу: ") + accessRefusalText(desktop_.trust.refusal()));
}

void Coordinator::showNotCopied(NotPastedReason why) {
    std::string message = "Текст не вставлен и не скопирован: буфер обмена недоступен.";
    if (!desktop_.trust.isTrusted()) {
        message += std::string(" ") + accessRefusalText(desktop_.trust.refusal());
        notePermissionNeeded();
    }
    indicator_.update(IndicatorState::error(message));
    indicator_.hide(6.0);
    // The parent hears what became of the text: nothing was copied, whatever kept the paste back.
    const std::string unavailable(reasonText(NotPastedReason::clipboardUnavailable));
    parent_.notInserted(unavailable);
    Diag::log("вставка не выполнена (" + std::string(reasonText(why)) + "), текст не скопирован: " + unavailable);
}

void Coordinator::notePermissionNeeded() {
    if (accessHintShown_) return;
    accessHintShown_ = true;
    parent_.permissionNeeded(ParentEvents::Permission::accessibility);
}

void Coordinator::finishInsertion(const std::optional<std::string>& id) {
    // An `error` may have ended this dictation meanwhile and the user started the next one: that
    // one is not ours to end.
    if (phase_ != Phase::processing || currentID_ != id) return;
    setPhase(Phase::idle);
    currentID_.reset();
}
