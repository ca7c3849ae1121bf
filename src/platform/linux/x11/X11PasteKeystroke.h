#pragma once
// The paste shortcut, typed through XTest into whatever has the keyboard focus: Control and the
// key in the V position; Control+Shift+V in terminals, where Control+V means something else; and
// Shift+Insert in xterm and its kin, which paste PRIMARY and type Control+Shift+V as a literal ^V.
#include <string>

#include <xcb/xcb.h>

#include "platform/KeySynth.h"
#include "platform/RunLoop.h"

namespace linuxlayer {

class X11Clipboard;
class XcbConnection;
class XkbKeyboard;

class X11PasteKeystroke final : public platform::KeySynth {
public:
    // `clipboard` puts the text on PRIMARY too before a paste that reads PRIMARY.
    X11PasteKeystroke(XcbConnection& x, XkbKeyboard& keyboard, platform::RunLoop& loop, X11Clipboard& clipboard);
    ~X11PasteKeystroke() override;
    X11PasteKeystroke(const X11PasteKeystroke&) = delete;
    X11PasteKeystroke& operator=(const X11PasteKeystroke&) = delete;

    // Waits (at most 2 s, on the loop) until the user has let go of every modifier, since a held
    // Alt would turn the paste into Control+Alt+V, then types the shortcut.
    void sendPaste() override;
    std::string pasteShortcutName() override;

    enum class Shortcut { controlV, controlShiftV, shiftInsert };
    // The shortcut that pastes in a window of this WM_CLASS.
    static Shortcut shortcutFor(const std::string& instance, const std::string& className);
    // The shortcut that pastes in the window that has the keyboard focus now.
    static Shortcut shortcutForFocus(XcbConnection& x);
    static std::string nameOf(Shortcut shortcut);

private:
    bool modifiersHeld();
    void type();
    void finishWaiting();

    XcbConnection& x_;
    XkbKeyboard& keyboard_;
    platform::RunLoop& loop_;
    X11Clipboard& clipboard_;
    platform::TimerId poll_ = 0;
    platform::TimePoint deadline_{};
    int waiting_ = 0;  // pastes asked for while the modifiers are held
};

}  // namespace linuxlayer
