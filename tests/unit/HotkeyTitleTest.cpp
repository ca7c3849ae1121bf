/*
 * Checks how a hotkey is written out for the user, against a simulated keyboard with chosen
 * layouts. One table starts from a ready HotkeySpec, the other from the key code and modifier mask
 * the parent sends, which fromParent decodes first; both end in display. Letters and punctuation
 * are named by what the key types in the first Latin layout, so the layouts are part of the input.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include "Config.h"
#include "platform/sim/SimKeyboard.h"

namespace {

using platform::Key;
using platform::Modifier;
using sim::SimKeyboard;

struct TitleRow {
    const char* name;
    std::vector<sim::SimLayout> groups;
    // Index into groups of the layout in use. It is varied to show that the title does not follow
    // it.
    size_t active;
    HotkeySpec spec;
    std::string title;
};

class HotkeyTitle : public testing::TestWithParam<TitleRow> {};

TEST_P(HotkeyTitle, FollowsTheLatinLayout) {
    const auto& row = GetParam();
    SimKeyboard keyboard;
    keyboard.groups = row.groups;
    keyboard.active = row.active;
    EXPECT_EQ(row.spec.display(keyboard), row.title);
}

const std::vector<sim::SimLayout> us{sim::usLayout()};
const std::vector<sim::SimLayout> usRu{sim::usLayout(), sim::russianLayout()};
const std::vector<sim::SimLayout> ruDe{sim::russianLayout(), sim::germanLayout()};
const std::vector<sim::SimLayout> ruOnly{sim::russianLayout()};

// Modifiers come out as Ctrl, Alt, Shift, Super however the set was written. With the Russian and
// German layouts the German one names the key: Key::z gives Y, and Key::semicolon gives Ö, so
// upper-casing has to reach beyond ASCII.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyTitle,
    testing::Values(
        TitleRow{"OptionSpace", us, 0, {Key::space, {Modifier::alt}}, "Alt+Пробел"},
        TitleRow{"OptionShiftSpace", us, 0, {Key::space, {Modifier::alt, Modifier::shift}}, "Alt+Shift+Пробел"},
        TitleRow{"ControlShiftSpace", us, 0, {Key::space, {Modifier::control, Modifier::shift}}, "Ctrl+Shift+Пробел"},
        TitleRow{"ControlCommandInFixedOrder",
                 us,
                 0,
                 {Key::space, {Modifier::super, Modifier::control}},
                 "Ctrl+Super+Пробел"},
        TitleRow{"AllFourModifiersInFixedOrder",
                 us,
                 0,
                 {Key::a, {Modifier::super, Modifier::shift, Modifier::alt, Modifier::control}},
                 "Ctrl+Alt+Shift+Super+A"},
        TitleRow{"EscapeBare", us, 0, {Key::escape, {}}, "Esc"},
        TitleRow{"CommandReturn", us, 0, {Key::enter, {Modifier::super}}, "Super+Enter"},
        TitleRow{"Tab", us, 0, {Key::tab, {Modifier::shift}}, "Shift+Tab"},
        TitleRow{"LetterUpperCased", us, 0, {Key::a, {Modifier::alt}}, "Alt+A"},
        TitleRow{"PunctuationUnchanged", us, 0, {Key::slash, {}}, "/"},
        TitleRow{"CyrillicActiveStaysLatin", usRu, 1, {Key::q, {Modifier::alt}}, "Alt+Q"},
        TitleRow{"FirstLatinGroupWins", ruDe, 0, {Key::z, {}}, "Y"},
        TitleRow{"NonAsciiUpperCased", ruDe, 0, {Key::semicolon, {}}, "Ö"}),
    RowName{});

// What the parent sends, decoded and named: the parent's own number stands in for a key that
// has no name, and mask bits that name no modifier add none.
struct ParentTitleRow {
    const char* name;
    std::vector<sim::SimLayout> groups;
    std::uint32_t keyCode;
    std::uint32_t modifierMask;
    std::string title;
};

class ParentHotkeyTitle : public testing::TestWithParam<ParentTitleRow> {};

TEST_P(ParentHotkeyTitle, NamesWhatTheParentSent) {
    const auto& row = GetParam();
    SimKeyboard keyboard;
    keyboard.groups = row.groups;
    // fromParent gets no keyboard, so the layouts can matter only in display.
    EXPECT_EQ(HotkeySpec::fromParent(row.keyCode, row.modifierMask).display(keyboard), row.title);
}

// Mask bits 4096, 2048, 512 and 256 together give Ctrl, Alt, Shift and Super; 1024 adds nothing.
// The number is the fallback for a key that types nothing (50), for a keyboard without a Latin
// layout (0) and for a code that names no key (200). 65536 must not be cut to sixteen bits: it
// would become 0 and be titled A.
INSTANTIATE_TEST_SUITE_P(Table, ParentHotkeyTitle,
                         testing::Values(ParentTitleRow{"OptionSpace", us, 49, 2048, "Alt+Пробел"},
                                         ParentTitleRow{"AllFourBitsInFixedOrder", us, 0, 4096 | 2048 | 512 | 256,
                                                        "Ctrl+Alt+Shift+Super+A"},
                                         ParentTitleRow{"UnnamedBitsOnly", us, 12, 1024, "Q"},
                                         ParentTitleRow{"KeyTypingNothing", ruDe, 50, 0, "key50"},
                                         ParentTitleRow{"NoLatinLayout", ruOnly, 0, 2048, "Alt+key0"},
                                         ParentTitleRow{"KeyOutsideLayout", us, 96, 0, "key96"},
                                         ParentTitleRow{"CodeNamingNoKey", us, 200, 0, "key200"},
                                         ParentTitleRow{"CodeBeyondSixteenBits", us, 65536, 0, "key65536"}),
                         RowName{});

}  // namespace
