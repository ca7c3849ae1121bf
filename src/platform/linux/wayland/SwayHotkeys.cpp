#include "platform/linux/wayland/SwayHotkeys.h"

#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <string>
#include <utility>

#include "Log.h"
#include "platform/linux/XkbKeys.h"

namespace linuxlayer {

namespace {

using platform::HotkeyRefusal;
using platform::HotkeyStatus;
using platform::Modifier;

constexpr std::pair<Modifier, std::uint32_t> kModifiers[] = {
    {Modifier::control, swaymod::ctrl},
    {Modifier::alt, swaymod::alt},
    {Modifier::shift, swaymod::shift},
    {Modifier::super, swaymod::logo},
};

// How sway writes the combination: its modifier names, then the key code.
std::string written(const SwayCombination& combination) {
    std::string text;
    for (const auto& [name, bit] : {std::pair{"Ctrl", swaymod::ctrl}, std::pair{"Mod1", swaymod::alt},
                                    std::pair{"Shift", swaymod::shift}, std::pair{"Mod4", swaymod::logo}}) {
        if (combination.modifiers & bit) text += std::string(name) + '+';
    }
    return text + std::to_string(combination.keycode);
}

}  // namespace

// Sway, like every client of the kernel's keys, uses the layout that xkbcommon's defaults give
// unless its configuration names another.
SwayHotkeys::SwayHotkeys(SwayIpc& ipc) : ipc_(ipc), keymap_(defaultKeymap()) {
    // A reload builds sway's bindings anew from its files, without those added at run time.
    if (!ipc.subscribe({"binding", "workspace"},
                       [this](std::uint32_t type, const nlohmann::json& body) { event(type, body); })) {
        Diag::log("хоткей: sway не дал подписаться на нажатия");
    }
}

SwayHotkeys::~SwayHotkeys() {
    // Nothing may leave a destructor. Should memory run out here, what stays bound is a nop that
    // sway forgets at its next reload.
    try {
        for (const auto& [ref, binding] : bindings_)
            (void)run("unbindcode --no-repeat " + written(binding.combination));
    } catch (...) {
    }
}

SwayCombination SwayHotkeys::combination(platform::Key key, platform::Modifiers modifiers) {
    SwayCombination combination;
    combination.keycode = xkbKeycode(key);
    for (const auto& [modifier, bit] : kModifiers) {
        if (modifiers.has(modifier)) combination.modifiers |= bit;
    }
    if (!keymap_) return combination;
    auto* keymap = keymap_.get();
    for (xkb_layout_index_t layout = 0; layout < xkb_keymap_num_layouts_for_key(keymap, combination.keycode);
         ++layout) {
        for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, combination.keycode, layout);
             ++level) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, combination.keycode, layout, level, &symbols);
            combination.keysyms.insert(combination.keysyms.end(), symbols, symbols + std::max(count, 0));
        }
    }
    return combination;
}

std::optional<bool> SwayHotkeys::userBinds(const SwayCombination& combination) {
    const auto reply = ipc_.request(swayipc::getConfig);
    if (!reply || !reply->is_object()) return std::nullopt;
    return swayConfigBinds(reply->value("config", std::string()), combination);
}

std::optional<HotkeyRefusal> SwayHotkeys::run(const std::string& command) {
    const auto reply = ipc_.request(swayipc::runCommand, command);
    if (!reply) return HotkeyRefusal{HotkeyRefusal::Kind::failed, HotkeyStatus::gone};
    // One answer per command of the line.
    if (reply->is_array() && !reply->empty() && reply->front().is_object() && reply->front().value("success", false)) {
        return std::nullopt;
    }
    const auto error = reply->is_array() && !reply->empty() && reply->front().is_object()
                           ? reply->front().value("error", std::string())
                           : reply->dump();
    Diag::log("хоткей: sway отказал в «" + command + "»: " + error);
    return HotkeyRefusal{HotkeyRefusal::Kind::failed, HotkeyStatus::refused};
}

platform::Result<platform::HotkeyRef, HotkeyRefusal> SwayHotkeys::registerHotkey(std::uint32_t id, platform::Key key,
                                                                                 platform::Modifiers modifiers) {
    if (!ipc_.usable()) return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::failed, HotkeyStatus::gone});
    auto wanted = combination(key, modifiers);
    // Sway would take a second binding of ours over the first without a word.
    for (const auto& [ref, held] : bindings_) {
        if (held.combination.keycode == wanted.keycode && held.combination.modifiers == wanted.modifiers) {
            return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::taken});
        }
    }
    const auto users = userBinds(wanted);
    if (!users) return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::failed, HotkeyStatus::gone});
    if (*users) return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::taken});
    // The tag tells our bindings from those of another helper's run, and each one from the others.
    Binding binding{id, std::move(wanted),
                    "nop dictation-hotkey-" + std::to_string(::getpid()) + "-" + std::to_string(nextRef_)};
    if (const auto refusal = run("bindcode --no-repeat " + written(binding.combination) + " " + binding.command)) {
        return platform::failure(*refusal);
    }
    bindings_.emplace(nextRef_, std::move(binding));
    return nextRef_++;
}

void SwayHotkeys::unregisterHotkey(platform::HotkeyRef ref) {
    const auto it = bindings_.find(ref);
    if (it == bindings_.end()) return;
    // Sway answers once the binding is gone, so a program that binds the combination next finds it free.
    (void)run("unbindcode --no-repeat " + written(it->second.combination));
    bindings_.erase(it);
}

void SwayHotkeys::onPress(std::function<void(std::uint32_t)> handler) { handler_ = std::move(handler); }

void SwayHotkeys::event(std::uint32_t type, const nlohmann::json& body) {
    if (type == swayipc::kWorkspaceEvent) {
        if (body.value("change", std::string()) == "reload") reloaded();
        return;
    }
    if (type != swayipc::kBindingEvent || !body.contains("binding") || !body["binding"].is_object()) return;
    const auto command = body["binding"].value("command", std::string());
    for (const auto& [ref, binding] : bindings_) {
        if (binding.command != command) continue;
        if (handler_) handler_(binding.id);
        return;
    }
}

// Our bindings are bound again, except where the reloaded configuration now binds the
// combination itself: the user's own binding wins, as it would have at registration.
void SwayHotkeys::reloaded() {
    for (auto it = bindings_.begin(); it != bindings_.end();) {
        const auto& binding = it->second;
        const auto users = userBinds(binding.combination);
        if (users && !*users && !run("bindcode --no-repeat " + written(binding.combination) + " " + binding.command)) {
            ++it;
            continue;
        }
        Diag::log("хоткей: после перезагрузки sway сочетание " + written(binding.combination) + " больше не наше");
        it = bindings_.erase(it);
    }
}

}  // namespace linuxlayer
