/*
 * Turns a key position and a set of modifiers into the one int by which Qt names a combination.
 * The keymap gives the position's symbol; the symbol becomes a Qt key by table, by function key
 * arithmetic or by the character it types; the modifier bits are then added. A missing keymap or a
 * key Qt cannot name ends the path with nothing, not with bare modifiers. No state is kept between
 * calls, so a changed keymap counts from the next call on.
 */
#include "platform/linux/dbus/KGlobalAccelKeys.h"

#include <QChar>
#include <Qt>

#include "platform/linux/XkbKeys.h"

namespace linuxlayer {

namespace {

using platform::Modifier;

// Kept as an int so that joining it with a Qt::Key stays an int; in Qt 6 the two enumerators
// themselves would join into a QKeyCombination.
constexpr int kKeypad = Qt::KeypadModifier;

struct Named {
    xkb_keysym_t symbol;
    int qt;
};

// The symbols that type no character, as Qt's own xkb layer names them; the keypad's carry Qt's
// keypad bit, as Qt reports them.
constexpr Named kNamed[] = {
    {XKB_KEY_Escape, Qt::Key_Escape},
    {XKB_KEY_Tab, Qt::Key_Tab},
    {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab},
    {XKB_KEY_BackSpace, Qt::Key_Backspace},
    {XKB_KEY_Return, Qt::Key_Return},
    {XKB_KEY_Insert, Qt::Key_Insert},
    {XKB_KEY_Delete, Qt::Key_Delete},
    {XKB_KEY_Pause, Qt::Key_Pause},
    {XKB_KEY_Print, Qt::Key_Print},
    {XKB_KEY_Home, Qt::Key_Home},
    {XKB_KEY_End, Qt::Key_End},
    {XKB_KEY_Left, Qt::Key_Left},
    {XKB_KEY_Up, Qt::Key_Up},
    {XKB_KEY_Right, Qt::Key_Right},
    {XKB_KEY_Down, Qt::Key_Down},
    {XKB_KEY_Prior, Qt::Key_PageUp},
    {XKB_KEY_Next, Qt::Key_PageDown},
    {XKB_KEY_Shift_L, Qt::Key_Shift},
    {XKB_KEY_Shift_R, Qt::Key_Shift},
    {XKB_KEY_Control_L, Qt::Key_Control},
    {XKB_KEY_Control_R, Qt::Key_Control},
    {XKB_KEY_Alt_L, Qt::Key_Alt},
    {XKB_KEY_Alt_R, Qt::Key_Alt},
    {XKB_KEY_ISO_Level3_Shift, Qt::Key_AltGr},
    {XKB_KEY_Meta_L, Qt::Key_Meta},
    {XKB_KEY_Meta_R, Qt::Key_Meta},
    {XKB_KEY_Super_L, Qt::Key_Super_L},
    {XKB_KEY_Super_R, Qt::Key_Super_R},
    {XKB_KEY_Caps_Lock, Qt::Key_CapsLock},
    {XKB_KEY_Num_Lock, Qt::Key_NumLock},
    {XKB_KEY_Scroll_Lock, Qt::Key_ScrollLock},
    {XKB_KEY_Menu, Qt::Key_Menu},
    {XKB_KEY_XF86AudioMute, Qt::Key_VolumeMute},
    {XKB_KEY_XF86AudioLowerVolume, Qt::Key_VolumeDown},
    {XKB_KEY_XF86AudioRaiseVolume, Qt::Key_VolumeUp},
    {XKB_KEY_KP_Enter, kKeypad | Qt::Key_Enter},
    {XKB_KEY_KP_Home, kKeypad | Qt::Key_Home},
    {XKB_KEY_KP_End, kKeypad | Qt::Key_End},
    {XKB_KEY_KP_Left, kKeypad | Qt::Key_Left},
    {XKB_KEY_KP_Up, kKeypad | Qt::Key_Up},
    {XKB_KEY_KP_Right, kKeypad | Qt::Key_Right},
    {XKB_KEY_KP_Down, kKeypad | Qt::Key_Down},
    {XKB_KEY_KP_Prior, kKeypad | Qt::Key_PageUp},
    {XKB_KEY_KP_Next, kKeypad | Qt::Key_PageDown},
    {XKB_KEY_KP_Begin, kKeypad | Qt::Key_Clear},
    {XKB_KEY_KP_Insert, kKeypad | Qt::Key_Insert},
    {XKB_KEY_KP_Delete, kKeypad | Qt::Key_Delete},
};

constexpr std::pair<Modifier, int> kModifiers[] = {
    {Modifier::control, Qt::ControlModifier},
    {Modifier::alt, Qt::AltModifier},
    {Modifier::shift, Qt::ShiftModifier},
    {Modifier::super, Qt::MetaModifier},
};

// Relies on the numeric order of the keysyms: the range covers the keypad's operators and its
// digits.
bool onKeypad(xkb_keysym_t symbol) { return symbol >= XKB_KEY_KP_Space && symbol <= XKB_KEY_KP_9; }

}  // namespace

// The table has to come first: Escape, Tab, Return or BackSpace convert to control characters,
// which the character path below turns away.
std::optional<int> qtKey(xkb_keysym_t symbol) {
    for (const auto& named : kNamed) {
        if (named.symbol == symbol) return named.qt;
    }
    // Both sets of function keys are numbered without gaps, so F5 is Qt::Key_F1 + 4.
    if (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F35) return Qt::Key_F1 + static_cast<int>(symbol - XKB_KEY_F1);
    // Every other key is named by the character it types, upper-cased, as in Qt::Key_A.
    const auto character = xkb_keysym_to_utf32(symbol);
    // xkb gives 0 for a symbol without a character, so this one test drops those as well as
    // control characters.
    if (character < 0x20 || character == 0x7f) return std::nullopt;
    // The symbol for a small a gives 0x61, upper-cased 0x41, which is Qt::Key_A.
    const auto key = static_cast<int>(QChar::toUpper(character));
    return onKeypad(symbol) ? kKeypad | key : key;
}

std::optional<int> qtCombination(xkb_keymap* keymap, platform::Key key, platform::Modifiers modifiers) {
    if (!keymap) return std::nullopt;
    auto combination = qtKey(shortcutSymbol(keymap, key));
    if (!combination) return std::nullopt;
    // The modifier bits lie above the key values, so they join without overlap: Ctrl+Alt+A is
    // 0x04000000 | 0x08000000 | 0x41 = 0x0c000041.
    for (const auto& [modifier, bit] : kModifiers) {
        if (modifiers.has(modifier)) *combination |= bit;
    }
    return combination;
}

}  // namespace linuxlayer
