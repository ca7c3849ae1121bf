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
        case Outcome::ok:
            refs_[id] = answer.ref;
            return std::nullopt;
        case Outcome::taken:
            return "Сочетание " + spec.display(keyboard_) +
                   " уже занято другим приложением или системой. Выберите другое в настройках.";
        case Outcome::failed:
            break;
    }
    return "Не удалось зарегистрировать сочетание " + spec.display(keyboard_) + " (ошибка " +
           std::to_string(answer.status) + ").";
}

void HotkeyManager::unregister(std::uint32_t id) {
    const auto it = refs_.find(id);
    if (it == refs_.end()) return;
    service_.unregisterHotkey(it->second);
    refs_.erase(it);
}

std::vector<std::string> HotkeyManager::apply(const HotkeySpec& record, const std::optional<HotkeySpec>& transcripts) {
    // Released first, so that the transcripts combination can move to the record hotkey without
    // being reported as held by someone else.
    unregister(transcriptsId);
    std::vector<std::string> failures;
    if (auto failure = registerHotkey(record, recordId)) failures.push_back(std::move(*failure));
    if (!transcripts) return failures;
    if (auto failure = registerHotkey(*transcripts, transcriptsId)) failures.push_back(std::move(*failure));
    return failures;
}
