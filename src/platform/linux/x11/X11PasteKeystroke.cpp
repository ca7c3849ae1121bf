#include "platform/linux/x11/X11PasteKeystroke.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

// xkb.h names a member `explicit`, a keyword in C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/linux/XkbKeys.h"
#include "platform/linux/x11/X11Clipboard.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XKeycodes.h"
#include "platform/linux/x11/XcbConnection.h"
#include "platform/linux/x11/XkbKeyboard.h"

namespace linuxlayer {

namespace {

constexpr auto kModifierWait = std::chrono::seconds(2);
constexpr auto kModifierPoll = std::chrono::milliseconds(20);

struct PasteKeys {
    xcb_keycode_t control = 0;
    xcb_keycode_t shift = 0;
    xcb_keycode_t v = 0;
    xcb_keycode_t insert = 0;
};

// The V position is the key the keymap names AB04 (fourth of the bottom letter row), whatever it
// types in the current layout. A server without XKB is taken to number the keys the evdev way.
std::optional<PasteKeys> pasteKeys(XkbKeyboard& keyboard) {
    using platform::Key;
    auto keymap = keyboard.keymap();
    if (!keymap)
        return PasteKeys{xKeycode(Key::leftControl), xKeycode(Key::leftShift), xKeycode(Key::v), xKeycode(Key::insert)};
    PasteKeys keys;
    const auto byName = [&](const char* name, xcb_keycode_t otherwise) {
        const auto key = xkb_keymap_key_by_name(keymap.get(), name);
        return key == XKB_KEYCODE_INVALID ? otherwise : static_cast<xcb_keycode_t>(key);
    };
    keys.v = byName("AB04", xKeycode(Key::v));
    keys.insert = byName("INS", xKeycode(Key::insert));
    keys.control = static_cast<xcb_keycode_t>(keyWithEither(keymap.get(), XKB_KEY_Control_L, XKB_KEY_Control_R));
    keys.shift = static_cast<xcb_keycode_t>(keyWithEither(keymap.get(), XKB_KEY_Shift_L, XKB_KEY_Shift_R));
    if (!keys.control || !keys.v) return std::nullopt;
    return keys;
}

bool hasXTest(xcb_connection_t* c) {
    const auto* extension = xcb_get_extension_data(c, &xcb_test_id);
    return extension && extension->present;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return text;
}

}  // namespace

X11PasteKeystroke::X11PasteKeystroke(XcbConnection& x, XkbKeyboard& keyboard, platform::RunLoop& loop,
                                     X11Clipboard& clipboard)
    : x_(x), keyboard_(keyboard), loop_(loop), clipboard_(clipboard) {}

X11PasteKeystroke::~X11PasteKeystroke() { loop_.cancelTimer(poll_); }

X11PasteKeystroke::Shortcut X11PasteKeystroke::shortcutFor(const std::string& instance, const std::string& className) {
    // The X Toolkit terminal and the rxvt line: Shift+Insert pastes PRIMARY (CLIPBOARD in an xterm
    // set to selectToClipboard, which we fill as well), and Control+Shift+V pastes nothing.
    static constexpr std::string_view primaryTerminals[] = {"xterm", "uxterm",       "lxterm", "koi8rxterm", "rxvt",
                                                            "urxvt", "rxvt-unicode", "aterm",  "eterm",      "mrxvt"};
    static constexpr std::string_view terminals[] = {"gnome-terminal",
                                                     "gnome-terminal-server",
                                                     "konsole",
                                                     "xfce4-terminal",
                                                     "alacritty",
                                                     "kitty",
                                                     "tilix",
                                                     "terminator",
                                                     "st",
                                                     "st-256color",
                                                     "foot",
                                                     "footclient",
                                                     "wezterm",
                                                     "org.wezfurlong.wezterm",
                                                     "terminology",
                                                     "lxterminal",
                                                     "mate-terminal",
                                                     "qterminal",
                                                     "sakura",
                                                     "guake",
                                                     "tilda",
                                                     "yakuake",
                                                     "kgx",
                                                     "org.gnome.console",
                                                     "ptyxis",
                                                     "cool-retro-term"};
    const auto isOne = [&](const auto& list) {
        return std::find(std::begin(list), std::end(list), lowered(instance)) != std::end(list) ||
               std::find(std::begin(list), std::end(list), lowered(className)) != std::end(list);
    };
    if (isOne(primaryTerminals)) return Shortcut::shiftInsert;
    return isOne(terminals) ? Shortcut::controlShiftV : Shortcut::controlV;
}

std::string X11PasteKeystroke::nameOf(Shortcut shortcut) {
    switch (shortcut) {
        case Shortcut::controlShiftV: return "Ctrl+Shift+V";
        case Shortcut::shiftInsert: return "Shift+Insert";
        case Shortcut::controlV: break;
    }
    return "Ctrl+V";
}

void X11PasteKeystroke::sendPaste() {
    if (!modifiersHeld() && poll_ == 0) {
        type();
        return;
    }
    ++waiting_;
    if (poll_ != 0) return;  // a paste already waits for the modifiers; this one goes with it
    deadline_ = loop_.now() + kModifierWait;
    poll_ = loop_.startTimer(kModifierPoll, [this] { finishWaiting(); });
}

void X11PasteKeystroke::finishWaiting() {
    poll_ = 0;
    if (modifiersHeld() && loop_.now() < deadline_) {
        poll_ = loop_.startTimer(kModifierPoll, [this] { finishWaiting(); });
        return;
    }
    // Past the limit the paste goes anyway: a key stuck down must not swallow it.
    for (; waiting_ > 0; --waiting_) type();
}

bool X11PasteKeystroke::modifiersHeld() {
    if (!keyboard_.usable()) return false;
    auto* c = x_.connection();
    const XcbOwned<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    // Base modifiers are the pressed ones; locked ones (Caps Lock, Num Lock) do not count.
    return state && state->baseMods != 0;
}

X11PasteKeystroke::Shortcut X11PasteKeystroke::shortcutForFocus(XcbConnection& x) {
    const auto window = focusedProgramWindow(x);
    const auto wmClass = window ? windowClass(x, *window) : std::nullopt;
    return wmClass ? shortcutFor(wmClass->instance, wmClass->name) : Shortcut::controlV;
}

std::string X11PasteKeystroke::pasteShortcutName() { return nameOf(shortcutForFocus(x_)); }

void X11PasteKeystroke::type() {
    auto* c = x_.connection();
    if (!hasXTest(c)) return;
    const auto keys = pasteKeys(keyboard_);
    if (!keys) return;
    const auto shortcut = shortcutForFocus(x_);
    std::vector<xcb_keycode_t> chord;
    if (shortcut == Shortcut::shiftInsert && keys->shift) {
        // Most often there already (the focus was the same when the text was written); taken
        // before the keys go out, since the terminal asks for PRIMARY as soon as it has them.
        clipboard_.offerTextAsPrimary();
        chord = {keys->shift, keys->insert};
    } else if (shortcut == Shortcut::controlShiftV && keys->shift) {
        chord = {keys->control, keys->shift, keys->v};
    } else {
        chord = {keys->control, keys->v};
    }
    // Pressed in order and let go in reverse, the modifiers first down and last up.
    for (const auto key : chord) xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, x_.root(), 0, 0, 0);
    for (auto key = chord.rbegin(); key != chord.rend(); ++key) {
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *key, XCB_CURRENT_TIME, x_.root(), 0, 0, 0);
    }
    xcb_flush(c);
}

}  // namespace linuxlayer
