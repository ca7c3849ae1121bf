#pragma once
// System-wide hotkeys as passive key grabs on the root window of our own X connection.
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/HotkeyService.h"
#include "platform/linux/x11/XcbConnection.h"
#include "platform/linux/x11/XkbKeyboard.h"

namespace linuxlayer {

class X11Hotkeys final : public platform::HotkeyService {
public:
    X11Hotkeys(XcbConnection& x, XkbKeyboard& keyboard);
    ~X11Hotkeys() override;

    // Taken when another client grabs the combination (BadAccess) or another id of ours holds it;
    // other X errors are failures with their error code, -1 without a display.
    platform::Result<platform::HotkeyRef, platform::HotkeyRefusal> registerHotkey(
        std::uint32_t id, platform::Key key, platform::Modifiers modifiers) override;
    void unregisterHotkey(platform::HotkeyRef ref) override;
    void onPress(std::function<void(std::uint32_t id)> handler) override;

private:
    struct Grab {
        std::uint32_t id = 0;
        xcb_keycode_t key = 0;
        std::uint16_t modifiers = 0;
        std::vector<std::uint16_t> variants;  // the lock-key states it is grabbed under
    };

    // The grab holds for every state of Caps Lock, Num Lock and Scroll Lock, whose modifiers the
    // keymap decides.
    std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers);
    // Grabs every variant, checked; on any refusal undoes them all and answers the X error code.
    std::optional<std::uint8_t> grab(xcb_keycode_t key, std::uint16_t modifiers,
                                     const std::vector<std::uint16_t>& variants);
    void ungrab(const Grab& grab);
    void keymapChanged();
    void keyEvent(const xcb_generic_event_t& event);

    XcbConnection& x_;
    XkbKeyboard& keyboard_;
    std::map<platform::HotkeyRef, Grab> grabs_;
    platform::HotkeyRef nextRef_ = 1;
    std::set<xcb_keycode_t> held_;  // hotkeys pressed and not released yet: repeats are not presses
    std::function<void(std::uint32_t)> handler_;
    XcbConnection::Subscription keys_;
};

}  // namespace linuxlayer
