#include "HotkeyManager.h"

HotkeyManager::HotkeyManager(platform::Desktop& desktop)
    : loop_(desktop.loop), service_(desktop.hotkeys), keyboard_(desktop.keyboard) {}

void HotkeyManager::installHandler() {
    if (handlerInstalled_) return;
    handlerInstalled_ = true;
    // The callbacks run after the service's handler has returned, and not at all once the
    // manager is gone.
    service_.onPress([this, &loop = loop_, alive = std::weak_ptr<const bool>(alive_)](std::uint32_t id) {
        loop.post([this, alive, id] {
            if (alive.lock()) pressed(id);
        });
    });
}

void HotkeyManager::pressed(std::uint32_t id) {
    if (id == recordId && onRecordToggle) onRecordToggle();
    if (id == transcriptsId && onHistory) onHistory();
}

std::optional<std::string> HotkeyManager::registerHotkey(const HotkeySpec& spec, std::uint32_t id) {
    unregister(id);
    const auto answer = service_.registerHotkey(id, spec.keyCode, spec.carbonModifiers);
    using Outcome = platform::HotkeyRegistration::Outcome;
    switch (answer.outcome) {
        case Outcome::ok: refs_[id] = {answer.ref, spec}; return std::nullopt;
        case Outcome::taken:
            return "Сочетание " + spec.display(keyboard_) +
                   " уже занято другим приложением или системой. Выберите другое в настройках.";
        case Outcome::failed: break;
    }
    return "Не удалось зарегистрировать сочетание " + spec.display(keyboard_) + " (ошибка " +
           std::to_string(answer.status) + ").";
}

void HotkeyManager::unregister(std::uint32_t id) {
    const auto it = refs_.find(id);
    if (it == refs_.end()) return;
    service_.unregisterHotkey(it->second.ref);
    refs_.erase(it);
}

bool HotkeyManager::holds(std::uint32_t id, const HotkeySpec& spec) const {
    const auto it = refs_.find(id);
    return it != refs_.end() && it->second.spec == spec;
}

std::vector<std::string> HotkeyManager::apply(const HotkeySpec& record, const std::optional<HotkeySpec>& transcripts) {
    // The parent sends its whole settings record again and again, mostly with the same hotkeys. A
    // grab released and taken anew leaves a moment in which the user's press goes to the focused
    // program instead, so a combination already held stays as it is.
    const bool keepRecord = holds(recordId, record);
    // The transcripts combination moving to the record hotkey is released first, so that it is
    // not reported as held by someone else.
    const bool keepTranscripts =
        transcripts && holds(transcriptsId, *transcripts) && (keepRecord || record != *transcripts);
    if (!keepTranscripts) unregister(transcriptsId);
    std::vector<std::string> failures;
    if (!keepRecord) {
        if (auto failure = registerHotkey(record, recordId)) failures.push_back(std::move(*failure));
    }
    if (!transcripts || keepTranscripts) return failures;
    if (auto failure = registerHotkey(*transcripts, transcriptsId)) failures.push_back(std::move(*failure));
    return failures;
}
