#pragma once
// The two system-wide hotkeys: registration, presses turned into callbacks on the main thread,
// and Russian texts for combinations that cannot be had. The desktop's trigger (the user's own key
// binding running `dictation-helper --toggle`) presses the same two, whatever is registered.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Config.h"
#include "platform/Desktop.h"

class HotkeyManager {
public:
    static constexpr std::uint32_t recordId = 1;
    static constexpr std::uint32_t transcriptsId = 2;

    explicit HotkeyManager(platform::Desktop& desktop);
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    std::function<void()> onRecordToggle;  // presses of id 1, and the trigger's toggle
    std::function<void()> onHistory;       // presses of id 2, and the trigger's history
    // The text of a desktop's late answer (a portal's dialog) about a registration that apply
    // already reported as made: the user chose another trigger, or refused it.
    std::function<void(const std::string&)> onLateWarning;

    // Once; later calls do nothing.
    void installHandler();
    // Replaces whatever `id` held; a failure leaves `id` without any hotkey and answers the text.
    std::optional<std::string> registerHotkey(const HotkeySpec& spec, std::uint32_t id);
    void unregister(std::uint32_t id);
    // Id 1 gets `record`, id 2 `transcripts` or nothing; the failure texts in order of ids. An id
    // that already holds its combination keeps its grab; one that holds nothing is tried again.
    std::vector<std::string> apply(const HotkeySpec& record, const std::optional<HotkeySpec>& transcripts);

    bool isRegistered(std::uint32_t id) const { return refs_.contains(id); }
    // The text of the lowest id's refusal while that id holds nothing for it: the hotkeys do not
    // all work until a later registration of it is made. Nothing once every asked id holds its own.
    std::optional<std::string> failure() const;

private:
    struct Held {
        platform::HotkeyRef ref = 0;
        HotkeySpec spec;
    };

    // A handler for the desktop's presses: they reach pressed() after the desktop's handler has
    // returned, and not at all once the manager is gone, however long the desktop keeps it.
    std::function<void(std::uint32_t id)> laterPress();
    void pressed(std::uint32_t id);
    void answeredLate(const platform::HotkeyLateAnswer& answer);
    std::string refusalText(const HotkeySpec& spec, const platform::HotkeyRefusal& refusal);
    bool holds(std::uint32_t id, const HotkeySpec& spec) const;

    platform::RunLoop& loop_;
    platform::HotkeyService& service_;
    platform::Trigger& trigger_;
    platform::KeyboardLayout& keyboard_;
    std::map<std::uint32_t, Held> refs_;
    std::map<std::uint32_t, std::string> failures_;  // the refusal text of each id asked in vain
    bool handlerInstalled_ = false;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
