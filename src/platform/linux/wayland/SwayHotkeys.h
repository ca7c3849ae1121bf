#pragma once
// System-wide hotkeys as bindings that we add to sway at run time over its IPC. Each is bound by
// key code, so it stays on its position whatever the layout, to a `nop` command with a tag of its
// own: sway reports a fired binding with its command, which names the registration pressed.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/HotkeyService.h"
#include "platform/linux/wayland/SwayHotkeysConfig.h"
#include "platform/linux/wayland/SwayIpc.h"

struct xkb_keymap;

namespace linuxlayer {

class SwayHotkeys final : public platform::HotkeyService {
public:
    // `ipc` must outlive this.
    explicit SwayHotkeys(SwayIpc& ipc);
    // Unbinds every combination still bound, so that none outlives the helper in sway.
    ~SwayHotkeys() override;

    // Taken when the user's sway configuration binds the combination (see SwayHotkeysConfig.h) or
    // another id of ours holds it; failed with -1 once sway is gone, with 1 when sway refused.
    platform::Result<platform::HotkeyRef, platform::HotkeyRefusal> registerHotkey(
        std::uint32_t id, platform::Key key, platform::Modifiers modifiers) override;
    void unregisterHotkey(platform::HotkeyRef ref) override;
    void onPress(std::function<void(std::uint32_t id)> handler) override;

private:
    struct Binding {
        std::uint32_t id = 0;
        SwayCombination combination;
        std::string command;  // what sway reports when it fires: "nop <tag>"
    };

    // Whether the user's configuration holds the combination; nothing when sway did not answer.
    std::optional<bool> userBinds(const SwayCombination& combination);
    // Runs one command; its refusal, or nothing when sway ran it.
    std::optional<platform::HotkeyRefusal> run(const std::string& command);
    SwayCombination combination(platform::Key key, platform::Modifiers modifiers);
    void event(std::uint32_t type, const nlohmann::json& body);
    void reloaded();

    SwayIpc& ipc_;
    std::shared_ptr<xkb_keymap> keymap_;  // sway's default one, for the keys' symbols
    std::map<platform::HotkeyRef, Binding> bindings_;
    platform::HotkeyRef nextRef_ = 1;
    std::function<void(std::uint32_t)> handler_;
};

}  // namespace linuxlayer
