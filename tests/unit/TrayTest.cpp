/*
 * Drives a Tray against a simulated desktop and checks what it has drawn there. The fixture
 * installs the tray with callbacks that log their names into one list, and reads the menu back as
 * plain strings. A test sets the tray's fields, then calls updateIcon() for the icon and tooltip
 * or rebuildMenu() for the items, as setting a field draws nothing by itself. The tests outside
 * the fixture cover a tray that is destroyed before its menu is used, one that was not installed,
 * and the cutting of long titles.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include "Tray.h"
#include "platform/sim/SimDesktop.h"

namespace {

using platform::TrayImage;
using platform::TrayMenuItem;

std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

class TrayMenu : public testing::Test {
protected:
    // The callbacks append to one list, so a test can check which action fired as well as the
    // order and that nothing else did.
    TrayMenu() {
        bar.onToggle = [this] { fired.push_back("toggle"); };
        bar.onOpenTranscripts = [this] { fired.push_back("transcripts"); };
        bar.onOpenSettings = [this] { fired.push_back("settings"); };
        bar.onOpenApp = [this] { fired.push_back("app"); };
        bar.install();
    }
    // Titles top to bottom; "—" for a separator, "[title]" for a section title, "(title)" when disabled.
    std::vector<std::string> menu() const {
        // Reads the menu the simulated icon was last given, so changed fields show here only after
        // rebuildMenu().
        std::vector<std::string> titles;
        for (const auto& item : desk.trayIcon.menu) {
            if (item.kind == TrayMenuItem::Kind::separator)
                titles.push_back("—");
            else if (item.kind == TrayMenuItem::Kind::sectionTitle)
                titles.push_back("[" + item.title + "]");
            else
                titles.push_back(item.enabled ? item.title : "(" + item.title + ")");
        }
        return titles;
    }

    // The desktop comes before the tray built on it, so it is also destroyed after it.
    sim::SimDesktop desk;
    Tray bar{desk.desktop};
    std::vector<std::string> fired;
};

// What the tray must show in one phase. `toggle` is written as menu() writes it, so parentheses
// mean the item is there but disabled.
struct PhaseRow {
    std::string name;
    Phase phase;
    TrayImage icon;
    std::string tooltip;
    std::string toggle;
};

class TrayPhase : public TrayMenu, public testing::WithParamInterface<PhaseRow> {};

TEST_P(TrayPhase, IconTooltipAndToggleFollowThePhase) {
    const auto& row = GetParam();
    bar.hotkeyTitle = "Ctrl+K";
    bar.phase = row.phase;
    // Both calls are needed: the first redraws icon and tooltip, the second the toggle item.
    bar.updateIcon();
    bar.rebuildMenu();
    EXPECT_EQ(desk.trayIcon.icon, row.icon);
    EXPECT_EQ(desk.trayIcon.accessibleName, "Диктовка");
    EXPECT_EQ(desk.trayIcon.tooltip, row.tooltip);
    EXPECT_EQ(menu().front(), row.toggle);
}

// Processing has an icon of its own but the idle tooltip, and its toggle is disabled: a dictation
// can neither start nor stop then.
INSTANTIATE_TEST_SUITE_P(Table, TrayPhase,
                         testing::Values(PhaseRow{"Idle", Phase::idle, TrayImage::idle, "Диктовка Орванта (Ctrl+K)",
                                                  "Начать диктовку"},
                                         PhaseRow{"Recording", Phase::recording, TrayImage::recording,
                                                  "Идёт запись — Ctrl+K для остановки", "Остановить диктовку"},
                                         PhaseRow{"Processing", Phase::processing, TrayImage::processing,
                                                  "Диктовка Орванта (Ctrl+K)", "(Начать диктовку)"}),
                         RowName{});

// The fixture has installed the tray already, so a second install() must leave all three counts at
// one.
TEST_F(TrayMenu, InstalledOnceAndDrawnAtOnce) {
    EXPECT_EQ(desk.trayIcon.tooltip, "Диктовка Орванта (Alt+Пробел)");
    bar.install();
    EXPECT_EQ(desk.trayIcon.installs, 1);
    EXPECT_EQ(desk.trayIcon.iconChanges, 1);
    EXPECT_EQ(desk.trayIcon.menuChanges, 1);
}

TEST_F(TrayMenu, WithoutRecentTranscriptsTheMenuHasNoRecentSection) {
    EXPECT_EQ(menu(), (std::vector<std::string>{"Начать диктовку", "—", "Все транскрибации…", "Настройки диктовки…",
                                                "Открыть Орвант"}));
}

// Five transcripts go in and three come out, under a section title and with a separator of their
// own.
TEST_F(TrayMenu, ListsTheFirstThreeRecentTranscriptsInOrder) {
    bar.recent = {{1, "один"}, {2, "два"}, {3, "три"}, {4, "четыре"}, {5, "пять"}};
    bar.rebuildMenu();
    EXPECT_EQ(menu(), (std::vector<std::string>{"Начать диктовку", "—", "[Последние]", "один", "два", "три", "—",
                                                "Все транскрибации…", "Настройки диктовки…", "Открыть Орвант"}));
}

TEST_F(TrayMenu, ChoosingARecentItemCopiesItsFullTextEachTime) {
    // One character over the limit of 48, so the menu title is cut and differs from the text that
    // must reach the clipboard.
    const std::string longText = repeat("я", 49);
    bar.recent = {{7, longText}};
    bar.rebuildMenu();
    desk.clipboard.userCopiesText("прежнее");
    const auto title = repeat("я", 48) + "…";
    ASSERT_TRUE(desk.trayIcon.choose(title));
    EXPECT_EQ(desk.clipboard.plainText(), longText);

    // Other text goes in between, so the next check cannot pass on what the first choice left
    // behind.
    desk.clipboard.userCopiesText("другое");
    ASSERT_TRUE(desk.trayIcon.choose(title));
    EXPECT_EQ(desk.clipboard.plainText(), longText);
    EXPECT_EQ(desk.clipboard.items.size(), 1u);
    EXPECT_TRUE(fired.empty());
}

TEST_F(TrayMenu, ActionsFireTheirCallbacksAndAbsentOnesDoNothing) {
    for (const char* title : {"Начать диктовку", "Все транскрибации…", "Настройки диктовки…", "Открыть Орвант"}) {
        EXPECT_TRUE(desk.trayIcon.choose(title)) << title;
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"toggle", "transcripts", "settings", "app"}));

    // The menu is not rebuilt after this, so the existing item has to notice at the moment of
    // choice that its callback is gone.
    bar.onOpenApp = nullptr;
    desk.trayIcon.choose("Открыть Орвант");
    bar.phase = Phase::processing;
    bar.rebuildMenu();
    EXPECT_FALSE(desk.trayIcon.choose("Начать диктовку"));  // disabled
    // Still the four from the loop: neither the cleared callback nor the disabled toggle added
    // one.
    EXPECT_EQ(fired.size(), 4u);
}

// The hotkey is part of the tooltip, which rebuildMenu() leaves as it was.
TEST_F(TrayMenu, ANewHotkeyTitleShowsFromTheNextIconUpdate) {
    bar.hotkeyTitle = "Ctrl+Shift+D";
    bar.rebuildMenu();
    EXPECT_EQ(desk.trayIcon.tooltip, "Диктовка Орванта (Alt+Пробел)");
    bar.updateIcon();
    EXPECT_EQ(desk.trayIcon.tooltip, "Диктовка Орванта (Ctrl+Shift+D)");
}

TEST(TrayLifetime, MenuActionsOutlivingTheControllerDoNothing) {
    sim::SimDesktop desk;
    // Declared outside the inner scope, so the callback's reference would still be valid if it
    // were called after the tray is gone.
    int toggles = 0;
    {
        Tray bar(desk.desktop);
        bar.onToggle = [&] { ++toggles; };
        bar.recent = {{1, "текст"}};
        bar.install();
    }
    desk.trayIcon.choose("Начать диктовку");
    desk.trayIcon.choose("текст");
    EXPECT_EQ(toggles, 0);
    // Compared as an optional, so a clipboard without any text passes too.
    EXPECT_NE(desk.clipboard.plainText(), std::optional<std::string>("текст"));
}

TEST(TrayWithoutInstall, DrawsNothing) {
    sim::SimDesktop desk;
    Tray bar(desk.desktop);
    bar.updateIcon();
    bar.rebuildMenu();
    // Neither count goes below zero, so a sum of zero means that both calls drew nothing.
    EXPECT_EQ(desk.trayIcon.iconChanges + desk.trayIcon.menuChanges, 0);
}

struct TitleRow {
    std::string name;
    std::string text;
    std::string title;
};

class RecentTitle : public testing::TestWithParam<TitleRow> {};

// The limit counts what a reader sees as one character, not bytes or code points: 48 accented
// letters of three bytes each are 144 bytes and stay uncut.
TEST_P(RecentTitle, CutsAfter48UserPerceivedCharacters) {
    EXPECT_EQ(Tray::recentTitle(GetParam().text), GetParam().title);
}

const std::string eAcute = "e\xCC\x81";  // e + combining acute
// Three emoji held together by two joiners: five code points in 18 bytes that count as one.
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // ZWJ family
// Two code points make one flag, so a cut between them would leave half a flag.
const std::string flag = "\xF0\x9F\x87\xB7\xF0\x9F\x87\xBA";           // regional indicator pair
const std::string thumbsUpToned = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // emoji + skin tone

// Rows of 48 come back unchanged, longer ones keep 48 characters and gain an ellipsis. In the
// mixed row 47 letters and the first accented one make 48, so the second goes together with its
// accent. Invalid bytes count one each and are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, RecentTitle,
    testing::Values(TitleRow{"Empty", "", ""}, TitleRow{"Exactly48Ascii", repeat("a", 48), repeat("a", 48)},
                    TitleRow{"Ascii49", repeat("a", 49), repeat("a", 48) + "…"},
                    TitleRow{"Cyrillic49", repeat("ж", 49), repeat("ж", 48) + "…"},
                    TitleRow{"CombiningMarksCountOnce48", repeat(eAcute, 48), repeat(eAcute, 48)},
                    TitleRow{"CombiningMarksCountOnce49", repeat(eAcute, 49), repeat(eAcute, 48) + "…"},
                    TitleRow{"ZwjFamiliesStayWhole", repeat(family, 50), repeat(family, 48) + "…"},
                    TitleRow{"FlagsStayWhole", repeat(flag, 49), repeat(flag, 48) + "…"},
                    TitleRow{"SkinTonesStayWithTheirEmoji", repeat(thumbsUpToned, 48), repeat(thumbsUpToned, 48)},
                    TitleRow{"CrLfIsOneCharacter", repeat("\r\n", 49), repeat("\r\n", 48) + "…"},
                    TitleRow{"InvalidBytesCountOneEach", repeat("\xFF", 49), repeat("\xFF", 48) + "…"},
                    TitleRow{"MixedCutBeforeTheMarkOfThe49th", repeat("a", 47) + eAcute + eAcute,
                             repeat("a", 47) + eAcute + "…"}),
    RowName{});

}  // namespace
