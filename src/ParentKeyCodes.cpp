#include "ParentKeyCodes.h"

#include <algorithm>
#include <utility>

using platform::Key;
using platform::Modifier;

namespace {

// macOS virtual key codes (kVK_*) and their positions.
constexpr std::pair<std::uint32_t, Key> kKeys[] = {
    // Letters, digits and punctuation (kVK_ANSI_*).
    {0x00, Key::a},
    {0x01, Key::s},
    {0x02, Key::d},
    {0x03, Key::f},
    {0x04, Key::h},
    {0x05, Key::g},
    {0x06, Key::z},
    {0x07, Key::x},
    {0x08, Key::c},
    {0x09, Key::v},
    {0x0A, Key::nonUsBackslash},  // kVK_ISO_Section
    {0x0B, Key::b},
    {0x0C, Key::q},
    {0x0D, Key::w},
    {0x0E, Key::e},
    {0x0F, Key::r},
    {0x10, Key::y},
    {0x11, Key::t},
    {0x12, Key::digit1},
    {0x13, Key::digit2},
    {0x14, Key::digit3},
    {0x15, Key::digit4},
    {0x16, Key::digit6},
    {0x17, Key::digit5},
    {0x18, Key::equal},
    {0x19, Key::digit9},
    {0x1A, Key::digit7},
    {0x1B, Key::minus},
    {0x1C, Key::digit8},
    {0x1D, Key::digit0},
    {0x1E, Key::rightBracket},
    {0x1F, Key::o},
    {0x20, Key::u},
    {0x21, Key::leftBracket},
    {0x22, Key::i},
    {0x23, Key::p},
    {0x25, Key::l},
    {0x26, Key::j},
    {0x27, Key::apostrophe},
    {0x28, Key::k},
    {0x29, Key::semicolon},
    {0x2A, Key::backslash},
    {0x2B, Key::comma},
    {0x2C, Key::slash},
    {0x2D, Key::n},
    {0x2E, Key::m},
    {0x2F, Key::period},
    {0x32, Key::grave},
    // Return, Tab, Space, Delete (backspace), Escape.
    {0x24, Key::enter},
    {0x30, Key::tab},
    {0x31, Key::space},
    {0x33, Key::backspace},
    {0x35, Key::escape},
    // Modifiers: right and left Command, Shift, Caps Lock, Option, Control, right Shift, Option, Control.
    {0x36, Key::rightSuper},
    {0x37, Key::leftSuper},
    {0x38, Key::leftShift},
    {0x39, Key::capsLock},
    {0x3A, Key::leftAlt},
    {0x3B, Key::leftControl},
    {0x3C, Key::rightShift},
    {0x3D, Key::rightAlt},
    {0x3E, Key::rightControl},
    // Keypad: . * + Clear / Enter - = 0-9.
    {0x41, Key::keypadPeriod},
    {0x43, Key::keypadMultiply},
    {0x45, Key::keypadPlus},
    {0x47, Key::numLock},
    {0x4B, Key::keypadDivide},
    {0x4C, Key::keypadEnter},
    {0x4E, Key::keypadMinus},
    {0x51, Key::keypadEqual},
    {0x52, Key::keypad0},
    {0x53, Key::keypad1},
    {0x54, Key::keypad2},
    {0x55, Key::keypad3},
    {0x56, Key::keypad4},
    {0x57, Key::keypad5},
    {0x58, Key::keypad6},
    {0x59, Key::keypad7},
    {0x5B, Key::keypad8},
    {0x5C, Key::keypad9},
    // Volume up, down, mute.
    {0x48, Key::volumeUp},
    {0x49, Key::volumeDown},
    {0x4A, Key::mute},
    // Function keys F1-F20.
    {0x7A, Key::f1},
    {0x78, Key::f2},
    {0x63, Key::f3},
    {0x76, Key::f4},
    {0x60, Key::f5},
    {0x61, Key::f6},
    {0x62, Key::f7},
    {0x64, Key::f8},
    {0x65, Key::f9},
    {0x6D, Key::f10},
    {0x67, Key::f11},
    {0x6F, Key::f12},
    {0x69, Key::f13},
    {0x6B, Key::f14},
    {0x71, Key::f15},
    {0x6A, Key::f16},
    {0x40, Key::f17},
    {0x4F, Key::f18},
    {0x50, Key::f19},
    {0x5A, Key::f20},
    // Menu; Help (where PC keyboards have Insert), Home, Page Up, Forward Delete, End, Page Down.
    {0x6E, Key::menu},
    {0x72, Key::insert},
    {0x73, Key::home},
    {0x74, Key::pageUp},
    {0x75, Key::deleteForward},
    {0x77, Key::end},
    {0x79, Key::pageDown},
    // Arrows: left, right, down, up.
    {0x7B, Key::left},
    {0x7C, Key::right},
    {0x7D, Key::down},
    {0x7E, Key::up},
};

// Carbon's modifier bits; Option is Alt on other desktops and Command the Super key.
constexpr std::pair<std::uint32_t, Modifier> kModifiers[] = {
    {4096, Modifier::control},
    {2048, Modifier::alt},
    {512, Modifier::shift},
    {256, Modifier::super},
};

}  // namespace

std::optional<Key> keyFromParent(std::uint32_t keyCode) {
    const auto* entry = std::ranges::find(kKeys, keyCode, &std::pair<std::uint32_t, Key>::first);
    if (entry == std::ranges::end(kKeys)) return std::nullopt;
    return entry->second;
}

platform::Modifiers modifiersFromParent(std::uint32_t mask) {
    platform::Modifiers modifiers;
    for (const auto& [bit, modifier] : kModifiers) {
        if (mask & bit) modifiers = modifiers.with(modifier);
    }
    return modifiers;
}
