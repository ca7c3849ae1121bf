/*
 * Pastes by playing key events on a virtual keyboard. create() binds the manager and the seat,
 * uploads the keymap and waits for the compositor to accept it; the protocol wants a keymap before
 * the first key. Each paste then asks sway for its tree, picks the shortcut from the focused
 * window's names, sends the keys with their modifier masks and waits for a roundtrip. Without
 * sway, or without its reply, the shortcut is Control+V.
 */
#include "platform/linux/wayland/VirtualKeyboardPaste.h"

#include <sys/mman.h>
#include <unistd.h>
#include <chrono>
#include <utility>

#include <wayland-client.h>

#include "platform/linux/wayland/SwayIpc.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "virtual-keyboard-unstable-v1-client.h"

namespace linuxlayer {

namespace {

// How long the compositor gets to take our keys.
constexpr auto kAnswerTimeout = std::chrono::seconds(2);
// Sway's request for its tree of outputs, workspaces and windows.
constexpr std::uint32_t kGetTree = 4;

// The keymap goes to the compositor as a file, with its terminating NUL as wl_keyboard's do.
bool upload(zwp_virtual_keyboard_v1* keyboard, const std::string& keymap) {
    const int fd = memfd_create("dictation-keymap", MFD_CLOEXEC);
    if (fd < 0) return false;
    const auto size = keymap.size() + 1;
    // A short write counts as failure, so the compositor is not told a size that the file doesn't
    // hold.
    const bool written = ::write(fd, keymap.c_str(), size) == static_cast<ssize_t>(size);
    if (written) zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
    ::close(fd);  // the request carries a copy of it
    return written;
}

// A node's own focus is tested before its children, tiled ones before floating. The result points
// into `node`, which must outlive it.
const nlohmann::json* focusedNode(const nlohmann::json& node) {
    if (!node.is_object()) return nullptr;
    if (node.value("focused", false)) return &node;
    for (const char* children : {"nodes", "floating_nodes"}) {
        const auto found = node.find(children);
        if (found == node.end() || !found->is_array()) continue;
        for (const auto& child : *found) {
            if (const auto* focused = focusedNode(child)) return focused;
        }
    }
    return nullptr;
}

// Sway gives an X window a null app_id; like a missing key, that reads as an empty string.
std::string text(const nlohmann::json& node, const char* key) {
    const auto found = node.find(key);
    return found != node.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Key events need a time that moves forward, from no particular start. The cut to 32 bits makes it
// wrap about every 49.7 days.
std::uint32_t milliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::unique_ptr<VirtualKeyboardPaste> VirtualKeyboardPaste::create(WaylandConnection& wayland, SwayIpc* sway) {
    auto* manager =
        static_cast<zwp_virtual_keyboard_manager_v1*>(wayland.bind(zwp_virtual_keyboard_manager_v1_interface, 1));
    if (!manager) return nullptr;
    auto keymap = pasteKeymap();
    // Without a keymap the seat isn't bound at all, so whichever of the two fails, the manager is
    // the one object left to destroy.
    auto* seat = keymap ? static_cast<wl_seat*>(wayland.bind(wl_seat_interface, 1)) : nullptr;
    if (!seat) {
        zwp_virtual_keyboard_manager_v1_destroy(manager);
        return nullptr;
    }
    auto* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    // From here the destructor releases all three protocol objects, so a failure below needs no
    // cleanup of its own.
    std::unique_ptr<VirtualKeyboardPaste> paste(
        new VirtualKeyboardPaste(wayland, sway, manager, seat, keyboard, std::move(*keymap)));
    // A compositor that refuses us says so with an error, which ends the connection.
    if (!upload(keyboard, paste->keymap_.text) || !wayland.roundtrip(platform::Clock::now() + kAnswerTimeout)) {
        return nullptr;
    }
    return paste;
}

VirtualKeyboardPaste::VirtualKeyboardPaste(WaylandConnection& wayland, SwayIpc* sway,
                                           zwp_virtual_keyboard_manager_v1* manager, wl_seat* seat,
                                           zwp_virtual_keyboard_v1* keyboard, PasteKeymap keymap)
    : wayland_(wayland), sway_(sway), manager_(manager), seat_(seat), keyboard_(keyboard), keymap_(std::move(keymap)) {}

VirtualKeyboardPaste::~VirtualKeyboardPaste() {
    zwp_virtual_keyboard_v1_destroy(keyboard_);
    zwp_virtual_keyboard_manager_v1_destroy(manager_);
    // The seat was bound at version 1, and wl_seat has a release request only from version 5, so
    // just the client's proxy is dropped.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(seat_));
    wayland_.dispatchPending();  // sends the requests while the compositor is there to hear them
}

VirtualKeyboardPaste::Shortcut VirtualKeyboardPaste::shortcutForTree(const nlohmann::json& tree) {
    const auto* focused = focusedNode(tree);
    if (!focused) return Shortcut::controlV;
    const auto appId = text(*focused, "app_id");
    const auto x = focused->find("window_properties");
    // A Wayland window has no instance and class, so its app id serves as both in the lookup.
    const bool isX = x != focused->end() && x->is_object();
    const auto shortcut =
        X11PasteKeystroke::shortcutFor(isX ? text(*x, "instance") : appId, isX ? text(*x, "class") : appId);
    return shortcut == Shortcut::shiftInsert ? Shortcut::controlShiftV : shortcut;
}

VirtualKeyboardPaste::Shortcut VirtualKeyboardPaste::shortcutForFocus() {
    const auto tree = sway_ ? sway_->request(kGetTree) : std::nullopt;
    return tree ? shortcutForTree(*tree) : Shortcut::controlV;
}

// The focus is looked up afresh here and again in sendPaste(), so the name holds only while the
// focus stays put.
std::string VirtualKeyboardPaste::pasteShortcutName() { return X11PasteKeystroke::nameOf(shortcutForFocus()); }

void VirtualKeyboardPaste::sendPaste() {
    if (!wayland_.usable()) return;
    const bool shifted = shortcutForFocus() == Shortcut::controlShiftV;
    // As a physical keyboard sends it: each modifier key with the modifiers it sets. The closing
    // modifiers(0) leaves nothing held, whatever the compositor made of the keys.
    for (const auto& event : pasteKeyEvents(keymap_, shifted)) {
        key(event.key, event.pressed);
        if (event.modifiers) modifiers(*event.modifiers);
    }
    // The compositor handles requests in order, so its answer to the roundtrip comes after it has
    // taken the keys. The wait ends after two seconds at the latest.
    wayland_.roundtrip(platform::Clock::now() + kAnswerTimeout);
}

void VirtualKeyboardPaste::key(std::uint32_t key, bool pressed) {
    zwp_virtual_keyboard_v1_key(keyboard_, milliseconds(), key,
                                pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

void VirtualKeyboardPaste::modifiers(std::uint32_t depressed) {
    // The zeros are the latched and locked modifiers and the layout group: no Caps Lock or second
    // layout alters what the keys mean.
    zwp_virtual_keyboard_v1_modifiers(keyboard_, depressed, 0, 0, 0);
}

}  // namespace linuxlayer
