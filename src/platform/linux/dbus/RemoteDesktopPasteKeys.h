#pragma once
// The paste shortcut on GNOME, typed through a remote desktop session (mutter's own or the
// portal's) into whatever has the keyboard focus: Control and V, or Control+Shift+V in terminals. Mutter knows which
// program that is but tells no other; the accessibility bus names the program whose window is
// active, looked up in the same table of terminals as on X11.
//
// Control and Shift go as keysyms, which mutter finds in whatever layout is active. The V goes by
// its physical position (evdev's KEY_V), as X11's does: mutter looks a keysym up in the active
// layout group only, so a "v" would type nothing while a Russian layout is active, whereas every
// toolkit takes Control and the V position for Control+V in any group.
//
// It does not wait for the user to let go of modifiers, as X11's does: GNOME shows a program
// without the focus nothing of the keyboard's state (the session tells Caps Lock and Num Lock
// only). Mutter keeps one state for all keyboards, so a modifier still held down joins the
// shortcut; the paste comes once the speech is transcribed, long after the dictation's keys.
#include <functional>
#include <optional>
#include <string>

#include "platform/KeySynth.h"
#include "platform/linux/x11/X11PasteKeystroke.h"

namespace linuxlayer {

class RemoteDesktopSession;

class RemoteDesktopPasteKeys final : public platform::KeySynth {
public:
    // The name of the program whose window is active; nothing where none is known.
    using ActiveProgram = std::function<std::optional<std::string>()>;

    RemoteDesktopPasteKeys(RemoteDesktopSession& remote, ActiveProgram activeProgram);

    // Types the shortcut and returns once mutter has taken every key.
    void sendPaste() override;
    std::string pasteShortcutName() override;

private:
    X11PasteKeystroke::Shortcut shortcutForFocus();

    RemoteDesktopSession& remote_;
    ActiveProgram activeProgram_;
};

}  // namespace linuxlayer
