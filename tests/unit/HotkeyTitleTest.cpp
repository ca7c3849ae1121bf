#include <gtest/gtest.h>

#include "RowName.h"

#include "Config.h"
#include "platform/sim/SimKeyboard.h"

namespace {

using sim::SimKeyboard;

struct TitleRow {
    const char* name;
    std::vector<sim::SimLayout> groups;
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

INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyTitle,
    testing::Values(
        TitleRow{"OptionSpace", us, 0, {49, 2048}, "Alt+Пробел"},
        TitleRow{"OptionShiftSpace", us, 0, {49, 2560}, "Alt+Shift+Пробел"},
        TitleRow{"ControlShiftSpace", us, 0, {49, 4096 | 512}, "Ctrl+Shift+Пробел"},
        TitleRow{"ControlCommandInFixedOrder", us, 0, {49, 4352}, "Ctrl+Super+Пробел"},
        TitleRow{"AllFourModifiersInFixedOrder", us, 0, {0, 4096 | 2048 | 512 | 256}, "Ctrl+Alt+Shift+Super+A"},
        TitleRow{"EscapeBare", us, 0, {53, 0}, "Esc"}, TitleRow{"CommandReturn", us, 0, {36, 256}, "Super+Enter"},
        TitleRow{"Tab", us, 0, {48, 512}, "Shift+Tab"}, TitleRow{"UnnamedBitsOnly", us, 0, {12, 1024}, "Q"},
        TitleRow{"LetterUpperCased", us, 0, {0, 2048}, "Alt+A"}, TitleRow{"PunctuationUnchanged", us, 0, {44, 0}, "/"},
        TitleRow{"CyrillicActiveStaysLatin", usRu, 1, {12, 2048}, "Alt+Q"},
        TitleRow{"FirstLatinGroupWins", ruDe, 0, {6, 0}, "Y"}, TitleRow{"NonAsciiUpperCased", ruDe, 0, {41, 0}, "Ö"},
        TitleRow{"KeyTypingNothing", ruDe, 0, {50, 0}, "key50"},
        TitleRow{"NoLatinLayout", ruOnly, 0, {0, 2048}, "Alt+key0"},
        TitleRow{"KeyOutsideLayout", us, 0, {200, 0}, "key200"},
        TitleRow{"CodeBeyondSixteenBits", us, 0, {65536, 0}, "key65536"}),
    RowName{});

}  // namespace
