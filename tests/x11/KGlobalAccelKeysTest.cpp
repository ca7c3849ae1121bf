// The keys KGlobalAccel is asked for: each position named by what it types in the user's layouts,
// the way Qt names it, with Qt's modifier bits.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "LayoutKeymap.h"

#include <Qt>

#include "platform/linux/dbus/KGlobalAccelKeys.h"

namespace {

using platform::Key;
using platform::Modifier;
using platform::Modifiers;

struct Row {
    const char* layouts;
    Key key;
    Modifiers modifiers;
    std::optional<int> combination;
};

constexpr int kAlt = Qt::AltModifier;

const Row kRows[] = {
    {"us", Key::space, {Modifier::alt}, kAlt | Qt::Key_Space},
    {"us", Key::space, {Modifier::control, Modifier::shift}, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Space},
    {"us", Key::space, {Modifier::alt, Modifier::shift}, kAlt | Qt::ShiftModifier | Qt::Key_Space},
    {"us", Key::d, {Modifier::super}, Qt::MetaModifier | Qt::Key_D},
    {"us", Key::digit1, {Modifier::alt}, kAlt | Qt::Key_1},
    {"us", Key::comma, {Modifier::control}, Qt::ControlModifier | Qt::Key_Comma},
    {"us", Key::f5, {}, Qt::Key_F5},
    {"us", Key::f12, {Modifier::control}, Qt::ControlModifier | Qt::Key_F12},
    {"us", Key::enter, {Modifier::alt}, kAlt | Qt::Key_Return},
    {"us", Key::escape, {Modifier::shift}, Qt::ShiftModifier | Qt::Key_Escape},
    {"us", Key::pageDown, {Modifier::alt}, kAlt | Qt::Key_PageDown},
    {"us", Key::keypad1, {Modifier::alt}, kAlt | Qt::KeypadModifier | Qt::Key_End},
    {"us", Key::keypadPlus, {Modifier::alt}, kAlt | Qt::KeypadModifier | Qt::Key_Plus},
    {"us", Key::volumeUp, {}, Qt::Key_VolumeUp},
    // The position keeps what it types in the layout, as KDE matches a pressed key.
    {"de", Key::y, {Modifier::alt}, kAlt | Qt::Key_Z},
    {"de", Key::semicolon, {Modifier::alt}, kAlt | Qt::Key_Odiaeresis},
    {"fr", Key::q, {Modifier::alt}, kAlt | Qt::Key_A},
    // Letters keep their Latin names while a Cyrillic group comes first, and take the Cyrillic
    // ones where no group types Latin.
    {"ru,us", Key::q, {Modifier::alt}, kAlt | Qt::Key_Q},
    {"ru", Key::q, {Modifier::alt}, kAlt | 0x0419},  // Й
    // F13 types XF86Tools in X keymaps, which Qt has no key for.
    {"us", Key::f13, {Modifier::alt}, std::nullopt},
};

TEST(KGlobalAccelKeysTest, EachPositionIsNamedByWhatItTypesWithQtsModifierBits) {
    for (const auto& row : kRows) {
        const auto map = layoutKeymap(row.layouts);
        ASSERT_TRUE(map) << row.layouts;
        EXPECT_EQ(linuxlayer::qtCombination(map.get(), row.key, row.modifiers), row.combination)
            << row.layouts << " key " << static_cast<int>(row.key);
    }
}

TEST(KGlobalAccelKeysTest, WithoutAKeymapThereIsNoCombination) {
    EXPECT_EQ(linuxlayer::qtCombination(nullptr, Key::space, {Modifier::alt}), std::nullopt);
}

}  // namespace
