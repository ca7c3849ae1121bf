#pragma once
// Synthesised keyboard input into other programs.
#include <string>

namespace platform {

class KeySynth {
public:
    virtual ~KeySynth() = default;
    // Sends the desktop's paste shortcut to the window that has the keyboard focus, by physical key
    // position whatever the layout. The desktop picks the shortcut that window understands (on
    // X11 Ctrl+V, Ctrl+Shift+V in terminals, Shift+Insert in xterm and its kin). Where modifiers
    // the user still holds would join the shortcut (X11), it waits briefly for their release.
    // Whether the paste landed shows only in the clipboard's fetch receipt.
    virtual void sendPaste() = 0;
    // The shortcut sendPaste() would type into the window that has the keyboard focus now, as the
    // user would press it by hand ("Ctrl+V", "Ctrl+Shift+V", "Shift+Insert").
    virtual std::string pasteShortcutName() = 0;
};

}  // namespace platform
