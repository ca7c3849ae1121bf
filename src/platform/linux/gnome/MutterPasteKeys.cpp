#include "platform/linux/gnome/MutterPasteKeys.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "Log.h"
#include "platform/linux/gnome/MutterRemoteDesktop.h"

namespace linuxlayer {

using Shortcut = X11PasteKeystroke::Shortcut;

MutterPasteKeys::MutterPasteKeys(MutterRemoteDesktop& remote, ActiveProgram activeProgram)
    : remote_(remote), activeProgram_(std::move(activeProgram)) {}

// Terminals that paste with Shift+Insert read PRIMARY, which this clipboard does not fill: they
// get Control+Shift+V, which pastes nothing there, but never an older selection in place of ours.
Shortcut MutterPasteKeys::shortcutForFocus() {
    const auto program = activeProgram_ ? activeProgram_() : std::nullopt;
    if (!program) return Shortcut::controlV;
    const auto shortcut = X11PasteKeystroke::shortcutFor(*program, *program);
    return shortcut == Shortcut::shiftInsert ? Shortcut::controlShiftV : shortcut;
}

std::string MutterPasteKeys::pasteShortcutName() { return X11PasteKeystroke::nameOf(shortcutForFocus()); }

void MutterPasteKeys::sendPaste() {
    if (!remote_.ready()) return;
    const bool shifted = shortcutForFocus() == Shortcut::controlShiftV;
    // Every key pressed is released, whatever mutter made of the others, so that none stays down.
    bool typed = keysym(XKB_KEY_Control_L, true);
    if (shifted) typed = keysym(XKB_KEY_Shift_L, true) && typed;
    typed = keycode(KEY_V, true) && typed;
    typed = keycode(KEY_V, false) && typed;
    if (shifted) typed = keysym(XKB_KEY_Shift_L, false) && typed;
    typed = keysym(XKB_KEY_Control_L, false) && typed;
    if (!typed) Diag::log("gnome: mutter не принял нажатия вставки");
}

bool MutterPasteKeys::keysym(unsigned keysym, bool pressed) {
    const auto reply = remote_.call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, pressed});
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool MutterPasteKeys::keycode(unsigned keycode, bool pressed) {
    const auto reply = remote_.call(QStringLiteral("NotifyKeyboardKeycode"), {keycode, pressed});
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace linuxlayer
