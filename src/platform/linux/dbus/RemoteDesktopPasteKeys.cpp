#include "platform/linux/dbus/RemoteDesktopPasteKeys.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "Log.h"
#include "platform/linux/dbus/RemoteDesktopSession.h"

namespace linuxlayer {

using Shortcut = X11PasteKeystroke::Shortcut;

RemoteDesktopPasteKeys::RemoteDesktopPasteKeys(RemoteDesktopSession& remote, ActiveProgram activeProgram)
    : remote_(remote), activeProgram_(std::move(activeProgram)) {}

// Terminals that paste with Shift+Insert read PRIMARY, which this clipboard does not fill: they
// get Control+Shift+V, which pastes nothing there, but never an older selection in place of ours.
Shortcut RemoteDesktopPasteKeys::shortcutForFocus() {
    const auto program = activeProgram_ ? activeProgram_() : std::nullopt;
    if (!program) return Shortcut::controlV;
    const auto shortcut = X11PasteKeystroke::shortcutFor(*program, *program);
    return shortcut == Shortcut::shiftInsert ? Shortcut::controlShiftV : shortcut;
}

std::string RemoteDesktopPasteKeys::pasteShortcutName() { return X11PasteKeystroke::nameOf(shortcutForFocus()); }

void RemoteDesktopPasteKeys::sendPaste() {
    if (!remote_.ready()) return;
    const bool shifted = shortcutForFocus() == Shortcut::controlShiftV;
    // Every key pressed is released, whatever mutter made of the others, so that none stays down.
    bool typed = remote_.keysym(XKB_KEY_Control_L, true);
    if (shifted) typed = remote_.keysym(XKB_KEY_Shift_L, true) && typed;
    typed = remote_.keycode(KEY_V, true) && typed;
    typed = remote_.keycode(KEY_V, false) && typed;
    if (shifted) typed = remote_.keysym(XKB_KEY_Shift_L, false) && typed;
    typed = remote_.keysym(XKB_KEY_Control_L, false) && typed;
    if (!typed) Diag::log("удалённый рабочий стол: нажатия вставки не приняты");
}

}  // namespace linuxlayer
