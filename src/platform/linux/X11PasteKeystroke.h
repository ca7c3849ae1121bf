#pragma once
// The paste shortcut, typed through XTest into whatever has the keyboard focus: Control and the
// key in the V position (Control+Shift+V in terminals, where Control+V means something else).
#include <string>

#include <xcb/xcb.h>

#include "platform/KeySynth.h"
#include "platform/RunLoop.h"

namespace linuxlayer {

class XcbConnection;
class XkbKeyboard;

class X11PasteKeystroke final : public platform::KeySynth {
public:
    X11PasteKeystroke(XcbConnection& x, XkbKeyboard& keyboard, platform::RunLoop& loop);
    ~X11PasteKeystroke() override;
    X11PasteKeystroke(const X11PasteKeystroke&) = delete;
    X11PasteKeystroke& operator=(const X11PasteKeystroke&) = delete;

    // Waits (at most 2 s, on the loop) until the user has let go of every modifier, since a held
    // Alt would turn the paste into Control+Alt+V, then types the shortcut.
    void sendPaste() override;
    std::string pasteShortcutName() override;

    // Whether a window of this WM_CLASS is a terminal emulator.
    static bool isTerminal(const std::string& instance, const std::string& className);

private:
    bool modifiersHeld();
    bool terminalFocused();
    void type();
    void finishWaiting();

    XcbConnection& x_;
    XkbKeyboard& keyboard_;
    platform::RunLoop& loop_;
    platform::TimerId poll_ = 0;
    platform::TimePoint deadline_{};
    int waiting_ = 0;  // pastes asked for while the modifiers are held
};

}  // namespace linuxlayer
