#include "HotkeyManager.h"

#include <algorithm>

HotkeyManager::HotkeyManager(platform::Desktop& desktop)
    : loop_(desktop.loop), service_(desktop.hotkeys), trigger_(desktop.trigger), keyboard_(desktop.keyboard) {
    // The names the tray menu gives the same two actions.
    service_.describe(recordId, "Диктовка");
    service_.describe(transcriptsId, "Все транскрибации");
}

void HotkeyManager::installHandler() {
    if (handlerInstalled_) return;
    handlerInstalled_ = true;
    service_.onPress(laterPress());
    // The user ran the command by hand, so it works while the parent holds the hotkeys suspended
    // too, as the parent's `toggle` and the tray's entries do: suspending gives the keys back to
    // the focused window, and the trigger holds no key.
    trigger_.onRequest([press = laterPress()](platform::TriggerAction action) {
        press(action == platform::TriggerAction::toggle ? recordId : transcriptsId);
    });
    service_.onLateAnswer(
        [this, &loop = loop_, alive = std::weak_ptr<const bool>(alive_)](const platform::HotkeyLateAnswer& answer) {
            loop.post([this, alive, answer] {
                if (alive.lock()) answeredLate(answer);
            });
        });
}

std::function<void(std::uint32_t id)> HotkeyManager::laterPress() {
    return [this, &loop = loop_, alive = std::weak_ptr<const bool>(alive_)](std::uint32_t id) {
        loop.post([this, alive, id] {
            if (alive.lock()) pressed(id);
        });
    };
}

void HotkeyManager::pressed(std::uint32_t id) {
    if (id == recordId && onRecordToggle) onRecordToggle();
    if (id == transcriptsId && onHistory) onHistory();
}

std::optional<std::string> HotkeyManager::registerHotkey(const HotkeySpec& spec, std::uint32_t id) {
    unregister(id);
    using platform::HotkeyRefusal;
    const auto answer =
        spec.key ? service_.registerHotkey(id, *spec.key, spec.modifiers)
                 : platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::failed, platform::HotkeyStatus::noSuchKey});
    if (answer) {
        refs_[id] = {answer.value(), spec};
        return std::nullopt;
    }
    return failures_[id] = refusalText(spec, answer.reason());
}

std::optional<std::string> HotkeyManager::failure() const {
    if (failures_.empty()) return std::nullopt;
    return failures_.begin()->second;
}

std::string HotkeyManager::refusalText(const HotkeySpec& spec, const platform::HotkeyRefusal& refusal) {
    using Kind = platform::HotkeyRefusal::Kind;
    const auto title = spec.display(keyboard_);
    switch (refusal.kind) {
        case Kind::taken:
            return "Сочетание " + title + " уже занято другим приложением или системой. Выберите другое в настройках.";
        case Kind::declined:
            return "Рабочий стол не назначил сочетание " + title + ": запрос отклонён. Выберите другое в настройках.";
        case Kind::failed: break;
    }
    if (const auto why = service_.unavailableText(); !why.empty()) {
        return "Сочетание " + title + " не зарегистрировано. " + why;
    }
    return "Не удалось зарегистрировать сочетание " + title + " (ошибка " +
           std::to_string(static_cast<std::int32_t>(refusal.status)) + ").";
}

void HotkeyManager::answeredLate(const platform::HotkeyLateAnswer& answer) {
    const auto it =
        std::find_if(refs_.begin(), refs_.end(), [&answer](const auto& held) { return held.second.ref == answer.ref; });
    if (it == refs_.end()) return;  // released meanwhile
    const auto title = it->second.spec.display(keyboard_);
    std::string text;
    if (answer.refusal) {
        text = failures_[it->first] = refusalText(it->second.spec, *answer.refusal);
        refs_.erase(it);  // tried again by the next apply
    } else if (answer.trigger.empty()) {
        text = "Рабочий стол принял сочетание " + title + " без клавиш: назначьте их в настройках рабочего стола.";
    } else {
        text = "Вместо сочетания " + title + " рабочий стол назначил " + answer.trigger + ".";
    }
    if (onLateWarning) onLateWarning(text);
}

void HotkeyManager::unregister(std::uint32_t id) {
    failures_.erase(id);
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
