#pragma once
// The paste shortcut on wlroots compositors (sway and its kin), typed by a virtual keyboard of
// ours (zwp_virtual_keyboard_v1) into whatever has the keyboard focus: Control and the key that
// types "v", or Control+Shift+V in terminals. The keyboard is made at start and kept for the
// helper's life: one that comes and goes takes the seat's focus with it, and can leave keys stuck.
//
// It does not wait for the user to let go of modifiers, as X11's does. Wayland shows a program
// without the focus nothing of the user's keyboard, and there is no need: wlroots keeps each
// keyboard's state apart and gives the focused program the modifiers of the keyboard that typed
// last, so an Alt the user still holds on a physical keyboard does not join our Control+V.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/KeySynth.h"
#include "platform/linux/wayland/PasteKeymap.h"
#include "platform/linux/x11/X11PasteKeystroke.h"

struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace linuxlayer {

class SwayIpc;
class WaylandConnection;

class VirtualKeyboardPaste final : public platform::KeySynth {
public:
    // Nothing when the compositor offers no virtual keyboards or no seat, or no keymap compiles.
    // `sway`, where the session is sway's, tells which program has the focus; without it every
    // program gets Control+V.
    static std::unique_ptr<VirtualKeyboardPaste> create(WaylandConnection& wayland, SwayIpc* sway);
    ~VirtualKeyboardPaste() override;
    VirtualKeyboardPaste(const VirtualKeyboardPaste&) = delete;
    VirtualKeyboardPaste& operator=(const VirtualKeyboardPaste&) = delete;

    // Types the shortcut and returns once the compositor has taken the keys.
    void sendPaste() override;
    std::string pasteShortcutName() override;

    using Shortcut = X11PasteKeystroke::Shortcut;
    // The shortcut for the focused window of sway's tree (get_tree's answer): its app id, or the
    // X window's instance and class under Xwayland, looked up in the same table as on X11. The
    // terminals that paste with Shift+Insert read PRIMARY, which this clipboard does not fill, so
    // they get Control+Shift+V: it pastes nothing there, but never an older selection in place of
    // ours.
    static Shortcut shortcutForTree(const nlohmann::json& tree);

private:
    VirtualKeyboardPaste(WaylandConnection& wayland, SwayIpc* sway, zwp_virtual_keyboard_manager_v1* manager,
                         wl_seat* seat, zwp_virtual_keyboard_v1* keyboard, PasteKeymap keymap);
    Shortcut shortcutForFocus();
    void key(std::uint32_t key, bool pressed);
    void modifiers(std::uint32_t depressed);

    WaylandConnection& wayland_;
    SwayIpc* sway_;
    zwp_virtual_keyboard_manager_v1* manager_;
    wl_seat* seat_;
    zwp_virtual_keyboard_v1* keyboard_;
    PasteKeymap keymap_;
};

}  // namespace linuxlayer
