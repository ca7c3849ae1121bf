#pragma once
// Keys as positions on the keyboard, named by what a U.S. ANSI keyboard prints on them, whatever
// the active layout types there; and the modifiers held with them.
#include <compare>
#include <cstdint>
#include <initializer_list>

namespace platform {

// The values are the USB HID usages of the keyboard page, the numbering every keyboard reports
// its positions in.
enum class Key : std::uint16_t {
    a = 0x04,
    b = 0x05,
    c = 0x06,
    d = 0x07,
    e = 0x08,
    f = 0x09,
    g = 0x0A,
    h = 0x0B,
    i = 0x0C,
    j = 0x0D,
    k = 0x0E,
    l = 0x0F,
    m = 0x10,
    n = 0x11,
    o = 0x12,
    p = 0x13,
    q = 0x14,
    r = 0x15,
    s = 0x16,
    t = 0x17,
    u = 0x18,
    v = 0x19,
    w = 0x1A,
    x = 0x1B,
    y = 0x1C,
    z = 0x1D,
    digit1 = 0x1E,
    digit2 = 0x1F,
    digit3 = 0x20,
    digit4 = 0x21,
    digit5 = 0x22,
    digit6 = 0x23,
    digit7 = 0x24,
    digit8 = 0x25,
    digit9 = 0x26,
    digit0 = 0x27,
    enter = 0x28,
    escape = 0x29,
    backspace = 0x2A,
    tab = 0x2B,
    space = 0x2C,
    minus = 0x2D,
    equal = 0x2E,
    leftBracket = 0x2F,
    rightBracket = 0x30,
    backslash = 0x31,
    semicolon = 0x33,
    apostrophe = 0x34,
    grave = 0x35,
    comma = 0x36,
    period = 0x37,
    slash = 0x38,
    capsLock = 0x39,
    f1 = 0x3A,
    f2 = 0x3B,
    f3 = 0x3C,
    f4 = 0x3D,
    f5 = 0x3E,
    f6 = 0x3F,
    f7 = 0x40,
    f8 = 0x41,
    f9 = 0x42,
    f10 = 0x43,
    f11 = 0x44,
    f12 = 0x45,
    insert = 0x49,
    home = 0x4A,
    pageUp = 0x4B,
    deleteForward = 0x4C,
    end = 0x4D,
    pageDown = 0x4E,
    right = 0x4F,
    left = 0x50,
    down = 0x51,
    up = 0x52,
    numLock = 0x53,  // Clear on a Mac keypad
    keypadDivide = 0x54,
    keypadMultiply = 0x55,
    keypadMinus = 0x56,
    keypadPlus = 0x57,
    keypadEnter = 0x58,
    keypad1 = 0x59,
    keypad2 = 0x5A,
    keypad3 = 0x5B,
    keypad4 = 0x5C,
    keypad5 = 0x5D,
    keypad6 = 0x5E,
    keypad7 = 0x5F,
    keypad8 = 0x60,
    keypad9 = 0x61,
    keypad0 = 0x62,
    keypadPeriod = 0x63,
    nonUsBackslash = 0x64,  // beside the left Shift on ISO keyboards
    menu = 0x65,
    keypadEqual = 0x67,
    f13 = 0x68,
    f14 = 0x69,
    f15 = 0x6A,
    f16 = 0x6B,
    f17 = 0x6C,
    f18 = 0x6D,
    f19 = 0x6E,
    f20 = 0x6F,
    mute = 0x7F,
    volumeUp = 0x80,
    volumeDown = 0x81,
    leftControl = 0xE0,
    leftShift = 0xE1,
    leftAlt = 0xE2,
    leftSuper = 0xE3,
    rightControl = 0xE4,
    rightShift = 0xE5,
    rightAlt = 0xE6,
    rightSuper = 0xE7,
};

enum class Modifier : std::uint8_t { control = 1, alt = 2, shift = 4, super = 8 };

// The modifiers held with a key; left and right count alike.
class Modifiers {
public:
    constexpr Modifiers() = default;
    constexpr Modifiers(std::initializer_list<Modifier> held) {
        for (const auto modifier : held) bits_ |= static_cast<std::uint8_t>(modifier);
    }

    constexpr bool has(Modifier modifier) const { return (bits_ & static_cast<std::uint8_t>(modifier)) != 0; }
    constexpr Modifiers with(Modifier modifier) const {
        Modifiers more = *this;
        more.bits_ |= static_cast<std::uint8_t>(modifier);
        return more;
    }

    // Ordered only so that combinations can key a map. (clang-tidy 14 takes the defaulted
    // comparison's 0 for a null pointer.)
    // NOLINTNEXTLINE(modernize-use-nullptr)
    constexpr auto operator<=>(const Modifiers&) const = default;

private:
    std::uint8_t bits_ = 0;
};

}  // namespace platform
