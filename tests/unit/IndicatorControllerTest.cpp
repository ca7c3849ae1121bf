/*
 * Checks IndicatorController against a simulated desktop: a test sets up screens, calls show,
 * update or hide, and reads the outcome from the simulated panel, the controller's model and the
 * captured log. Tests move time by advancing the simulated loop, which lets the automatic hide be
 * checked to the millisecond. Two tables run placement and scale rows through a shared fixture;
 * the single tests cover sequences of calls, where the result hangs on what an earlier call left
 * behind. In frames y grows downwards, and the expected panel stands 120 above the bottom of the
 * visible frame unless a screen limit moves it.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>

#include "CapturedLog.h"
#include "IndicatorWindow.h"
#include "platform/sim/SimDesktop.h"

namespace platform {
// It has to live in namespace platform, next to Rect, because gtest finds PrintTo by
// argument-dependent lookup; in the anonymous namespace below it would not be found for a failed
// frame comparison.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << " × " << r.height << ")";
}
}  // namespace platform

namespace {

using namespace std::chrono_literals;
using platform::Rect;
using platform::Screen;

Screen screen(const char* name, Rect frame, Rect visibleFrame) { return {name, frame, visibleFrame}; }

// A laptop screen with a bar of 25 along its top and a dock of 70 along its bottom, so that its
// visible frame ends at 830; and a larger one to its right, tops aligned, a bar of 30 along its top.
const Screen laptop = screen("laptop", {0, 0, 1440, 900}, {0, 25, 1440, 805});
const Screen external = screen("external", {1440, 0, 1920, 1080}, {1440, 30, 1920, 1050});

// A fresh desktop and controller for each test, with the laptop as the main screen. The screens
// are filled in after the controller has been built, so these tests rely on it looking screens up
// when it is called, not when it is constructed.
class Indicator : public testing::Test {
protected:
    Indicator() {
        desk.workspace.screenList = {laptop, external};
        desk.workspace.mainScreenIndex = 0;
    }
    const sim::SimIndicatorPanel& panel() const { return desk.indicatorPanel; }
    // A panel that was never given a frame reads as a rectangle of -1s, which equals no expected
    // frame here, so the comparison fails with a printed value instead of reading an empty
    // optional.
    Rect frame() const { return panel().frame.value_or(Rect{-1, -1, -1, -1}); }

    // Must stay above the controller: members are built in order of declaration and destroyed in
    // reverse, so the desktop exists before the controller takes desk.desktop and is still there
    // while the controller is torn down.
    sim::SimDesktop desk;
    IndicatorController indicator{desk.desktop};
};

// The state, scale and screen go in; frame is the expected result. Its y is spelled out as bottom
// of the visible frame − 120 − height, so the parts of the sum stay readable.
struct PlacementRow {
    std::string name;
    IndicatorState state;
    double scale;
    Screen screen;
    Rect frame;
};

class IndicatorPlacement : public Indicator, public testing::WithParamInterface<PlacementRow> {};

TEST_P(IndicatorPlacement, SizesByStateAndScaleAndSitsAtTheBottomCentre) {
    const auto& row = GetParam();
    // Set before show, because show is the call that takes the scale over into the model.
    indicator.scale = row.scale;
    indicator.show(row.state, row.screen);
    EXPECT_EQ(frame(), row.frame);
    EXPECT_TRUE(panel().visible);
    // The expectation comes from the state itself: a panel with something to press must receive
    // the mouse, and one without must let clicks through to whatever lies beneath it.
    EXPECT_EQ(panel().clickThrough, !row.state.takesClicks());
}

// The gap of 120 does not grow with the scale: at 1.5 the height is 108 and y is 830 − 120 − 108 =
// 602. On the second screen the centre is 1440 + 960 = 2400, so a width of 340 starts at 2230. A
// margin of 8 shows at the limits: on the narrow screen 500 − 8 − 540 = −48 wins over the centred
// −20, and on the short one 300 − 120 − 240 = −60 is raised to 8.
INSTANTIATE_TEST_SUITE_P(
    Table, IndicatorPlacement,
    testing::Values(
        PlacementRow{"Listening", IndicatorState::listening(), 1, laptop, {580, 830 - 120 - 72, 280, 72}},
        PlacementRow{
            "ListeningAtOneAndAHalf", IndicatorState::listening(), 1.5, laptop, {510, 830 - 120 - 108, 420, 108}},
        PlacementRow{"NoticeOnTheSecondScreen",
                     IndicatorState::notice("Слишком коротко"),
                     1,
                     external,
                     {2230, 1080 - 120 - 72, 340, 72}},
        PlacementRow{"ErrorTakesClicks", IndicatorState::error("Сбой"), 1, laptop, {480, 830 - 120 - 120, 480, 120}},
        PlacementRow{"AccessNeededOnANarrowScreenRightLimitWins",
                     IndicatorState::accessNeeded(),
                     1,
                     screen("narrow", {0, 0, 500, 400}, {0, 0, 500, 400}),
                     {-48, 400 - 120 - 148, 540, 148}},
        PlacementRow{"TallPanelOnAShortScreenKeepsItsTopInside",
                     IndicatorState::error("Сбой"),
                     2,
                     screen("short", {0, 0, 1440, 300}, {0, 0, 1440, 300}),
                     {240, 8, 960, 240}},
        PlacementRow{"SuccessCopied", IndicatorState::successCopied(), 1, laptop, {580, 830 - 120 - 72, 280, 72}}),
    RowName{});

// A scale the screen cannot show: the panel is drawn at the largest whose biggest state
// (accessNeeded, 540 × 148) fits the visible frame, never below 1, and within 0.5 to 8.
struct ScaleRow {
    std::string name;
    double requested;
    std::optional<Screen> screen;
    double drawn;
    std::string log;  // empty: nothing logged
};

// gtest prints the parameter of a failing case; the name is enough to find the row, where a type
// without a printer would come out as raw bytes.
void PrintTo(const ScaleRow& row, std::ostream* os) { *os << row.name; }

class IndicatorScale : public Indicator, public testing::WithParamInterface<ScaleRow> {};

TEST_P(IndicatorScale, IsKeptToWhatTheScreenCanShowAndSaysSo) {
    const auto& row = GetParam();
    CapturedLog out;
    // Both the list and the main index have to go, otherwise show could fall back to one of the
    // fixture's screens and take its ceiling from there.
    if (!row.screen) {
        desk.workspace.screenList.clear();
        desk.workspace.mainScreenIndex.reset();
    }
    indicator.scale = row.requested;
    // Two states of different size must get the same scale, since the ceiling comes from the
    // biggest state and not from the one shown. Were it taken from listening, 280 wide, the laptop
    // would allow 1440 / 280 = 5.14 instead of 2.67, and the panel would change scale between
    // states.
    for (const auto& state : {IndicatorState::listening(), IndicatorState::accessNeeded()}) {
        indicator.show(state, row.screen);
        const auto base = IndicatorController::panelSize(state, 1);
        EXPECT_NEAR(frame().width, base.width * row.drawn, 1e-9);
        EXPECT_NEAR(frame().height, base.height * row.drawn, 1e-9);
    }
    EXPECT_EQ(indicator.model().scale(), row.drawn);
    // The max allows for the floor of 1: on the narrow screen accessNeeded stays 540 wide although
    // only 500 are visible. On the larger screens the visible frame is the bound that counts.
    if (row.screen) {
        EXPECT_LE(frame().width, std::max(540.0, row.screen->visibleFrame.width));
        EXPECT_LE(frame().height, std::max(148.0, row.screen->visibleFrame.height));
    }
    // Two shows, one line.
    EXPECT_EQ(out.logLines(), row.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.log});
}

const Screen narrow = screen("narrow", {0, 0, 500, 400}, {0, 0, 500, 400});
constexpr double inf = std::numeric_limits<double>::infinity();

// The tighter side decides. On the laptop 1440 / 540 = 2.67 is below 805 / 148 = 5.44, so width
// sets the ceiling; the external screen gives 1920 / 540 = 3.56 in the same way. The narrow screen
// would give 500 / 540 = 0.93, which the floor of the ceiling lifts to 1. Requests below 0.5 are
// raised to it, and NaN, which compares false with any bound, has to end at 1. An empty log marks
// the requests taken as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, IndicatorScale,
    testing::Values(
        ScaleRow{"TheDefault", 1, laptop, 1, ""}, ScaleRow{"TwiceOnTheLaptop", 2, laptop, 2, ""},
        ScaleRow{"HalfIsTheFloor", 0.5, laptop, 0.5, ""},
        ScaleRow{"TwoHundredOnTheLaptopTakesItsWidth", 200, laptop, 1440.0 / 540,
                 "индикатор: масштаб 200 вне допустимого, взят 2.67"},
        ScaleRow{"ABillionOnTheExternal", 1e9, external, 1920.0 / 540,
                 "индикатор: масштаб 1e+09 вне допустимого, взят 3.56"},
        ScaleRow{"InfinityOnTheLaptop", inf, laptop, 1440.0 / 540, "индикатор: масштаб inf вне допустимого, взят 2.67"},
        ScaleRow{"ABillionWithoutAScreenStopsAtEight", 1e9, std::nullopt, 8,
                 "индикатор: масштаб 1e+09 вне допустимого, взят 8"},
        ScaleRow{"ANarrowScreenStillTakesTheDefault", 1.5, narrow, 1, "индикатор: масштаб 1.5 вне допустимого, взят 1"},
        ScaleRow{"Zero", 0, laptop, 0.5, "индикатор: масштаб 0 вне допустимого, взят 0.5"},
        ScaleRow{"Negative", -3, laptop, 0.5, "индикатор: масштаб -3 вне допустимого, взят 0.5"},
        ScaleRow{"Tiny", 1e-300, laptop, 0.5, "индикатор: масштаб 1e-300 вне допустимого, взят 0.5"},
        ScaleRow{"NotANumber", std::nan(""), laptop, 1, "индикатор: масштаб nan вне допустимого, взят 1"}),
    RowName{});

TEST_F(Indicator, AScaleThatHadToChangeIsLoggedAgainOnlyOnceItChanges) {
    CapturedLog out;
    indicator.scale = 200;
    indicator.show(IndicatorState::listening(), laptop);
    indicator.show(IndicatorState::listening(), laptop);
    indicator.show(IndicatorState::listening(), external);  // another ceiling
    // An accepted scale logs nothing but ends the earlier complaint, so the next 200 is reported
    // once more although its line is identical to the last one logged.
    indicator.scale = 1;
    indicator.show(IndicatorState::listening(), external);
    indicator.scale = 200;
    indicator.show(IndicatorState::listening(), external);
    EXPECT_EQ(out.logLines(), (std::vector<std::string>{"индикатор: масштаб 200 вне допустимого, взят 2.67",
                                                        "индикатор: масштаб 200 вне допустимого, взят 3.56",
                                                        "индикатор: масштаб 200 вне допустимого, взят 3.56"}));
}

// Index 1 picks the external screen, centre 2400, hence x = 2400 − 140 = 2260. With no main index
// the first in the list is used, the laptop, where x is 720 − 140 = 580.
TEST_F(Indicator, WithoutAGivenScreenUsesTheMainOneElseTheFirst) {
    desk.workspace.mainScreenIndex = 1;
    indicator.show(IndicatorState::listening());
    EXPECT_EQ(frame(), (Rect{2260, 1080 - 120 - 72, 280, 72}));

    desk.workspace.mainScreenIndex.reset();
    indicator.show(IndicatorState::listening());
    EXPECT_EQ(frame(), (Rect{580, 830 - 120 - 72, 280, 72}));
}

// The panel is first placed on the laptop so that it has an old frame to grow from. Its bottom
// edge is 638 + 72 = 710 and stays, which puts the new top at 710 − 120 = 590. The left edge stays
// at 580 too: unlike update, show does not recentre here.
TEST_F(Indicator, WithoutAnyScreenShowSizesButNeitherPlacesNorBringsUp) {
    indicator.show(IndicatorState::listening(), laptop);
    indicator.hide(0);
    desk.workspace.screenList.clear();
    desk.workspace.mainScreenIndex.reset();

    indicator.show(IndicatorState::error("Сбой"));
    EXPECT_EQ(indicator.model().state(), IndicatorState::error("Сбой"));
    EXPECT_EQ(frame(), (Rect{580, 830 - 120 - 120, 480, 120}));  // the bottom edge stays
    EXPECT_FALSE(panel().visible);
}

TEST_F(Indicator, ShowCopiesTextAndScaleIntoTheModelSoScaleWaitsForTheNextShow) {
    indicator.show(IndicatorState::listening(), laptop);
    indicator.scale = 2;
    indicator.showText = false;
    // This update resizes for the new state but still at scale 1, giving 480 × 120; the scale and
    // showText set just above reach the model with the show that follows.
    indicator.update(IndicatorState::error("Сбой"));
    EXPECT_EQ(indicator.model().scale(), 1.0);
    EXPECT_TRUE(indicator.model().showText());
    EXPECT_EQ(frame().size(), (platform::Size{480, 120}));

    indicator.show(IndicatorState::error("Сбой"), laptop);
    EXPECT_EQ(indicator.model().scale(), 2.0);
    EXPECT_FALSE(indicator.model().showText());
    EXPECT_EQ(frame().size(), (platform::Size{960, 240}));
}

// Listening and transcribing are both 280 × 72. Counting frame changes also catches a move to the
// same place, which comparing frames alone would miss.
TEST_F(Indicator, UpdateOfTheSameSizeLeavesThePanelWhereItIs) {
    indicator.show(IndicatorState::listening(), external);
    const int moves = panel().frameChanges;
    desk.workspace.screenList = {laptop};  // would place it elsewhere, were it moved
    indicator.update(IndicatorState::transcribing());
    EXPECT_EQ(panel().frameChanges, moves);
    EXPECT_EQ(frame(), (Rect{2260, 1080 - 120 - 72, 280, 72}));
}

// The main screen is the laptop and update is given no screen, so staying at x = 2400 − 240 = 2160
// proves that the panel's own position chose the screen. Click-through has to follow the state in
// both directions: off for the error with its button, on again for success.
TEST_F(Indicator, UpdateToALargerStateRecentresOnTheScreenHoldingThePanel) {
    indicator.show(IndicatorState::listening(), external);
    indicator.update(IndicatorState::error("Не удалось распознать речь"));
    EXPECT_EQ(frame(), (Rect{1440 + 960 - 240, 1080 - 120 - 120, 480, 120}));
    EXPECT_FALSE(panel().clickThrough);
    EXPECT_TRUE(panel().visible);

    indicator.update(IndicatorState::success());
    EXPECT_TRUE(panel().clickThrough);
}

// With no screen to centre on, the old frame serves as the reference: centre 580 + 140 = 720 and
// bottom edge 710, so 540 × 148 lands at x = 450, y = 562.
TEST_F(Indicator, UpdateWithoutScreensKeepsCentreAndBottomEdge) {
    indicator.show(IndicatorState::listening(), laptop);
    desk.workspace.screenList.clear();
    desk.workspace.mainScreenIndex.reset();
    indicator.update(IndicatorState::accessNeeded());
    EXPECT_EQ(frame(), (Rect{720 - 270, 830 - 120 - 148, 540, 148}));
}

TEST_F(Indicator, TheAccessTextsFollowWhatTheDesktopRefusesAtEachShow) {
    // Second item of the row, second child of its column: the explanation under the title. Adding
    // an item before either one shifts these indexes; at() then throws or another text is
    // compared.
    const auto why = [this] { return panel().scene.row.at(1).children.at(1).text; };
    desk.injection.mayType = false;
    indicator.show(IndicatorState::listening(), laptop);
    indicator.update(IndicatorState::accessNeeded());
    EXPECT_EQ(why(), "Симулятор не принимает нажатий от программ.");

    desk.injection.told = {"Нет связи с дисплеем, поэтому нажать клавиши за вас не получится.",
                           platform::Remedy::nothing};
    indicator.show(IndicatorState::accessNeeded(), laptop);
    EXPECT_EQ(why(), "Нет связи с дисплеем, поэтому нажать клавиши за вас не получится.");
}

// The model still takes the new state while the panel stays down, so a late result cannot make a
// dismissed indicator reappear.
TEST_F(Indicator, UpdateNeverBringsAHiddenPanelUp) {
    indicator.show(IndicatorState::listening(), laptop);
    indicator.hide(0);
    indicator.update(IndicatorState::error("Сбой"));
    EXPECT_FALSE(panel().visible);
    EXPECT_EQ(indicator.model().state(), IndicatorState::error("Сбой"));
}

TEST_F(Indicator, UpdateOrHideBeforeAnyShowCreatesNoPanel) {
    indicator.update(IndicatorState::transcribing());
    indicator.hide(0);
    indicator.hide(2);
    // Goes past the 2 seconds of the last hide, so a timer left by it would have fired by now and
    // shown up as a frame or a render.
    desk.loop.advance(3s);
    EXPECT_FALSE(panel().frame.has_value());
    EXPECT_EQ(panel().renders, 0);
    EXPECT_EQ(indicator.model().state(), IndicatorState::hidden());
}

// The loop is not advanced between hide and the checks, so the panel has to go down within the
// call itself and not through a timer of zero length.
TEST_F(Indicator, HideAtOnceForZeroAndNegativeDelays) {
    for (double delay : {0.0, -1.0}) {
        indicator.show(IndicatorState::listening(), laptop);
        indicator.hide(delay);
        EXPECT_FALSE(panel().visible) << delay;
        EXPECT_EQ(indicator.model().state(), IndicatorState::hidden()) << delay;
    }
}

TEST_F(Indicator, AutoHideFiresOnTime) {
    indicator.show(IndicatorState::listening(), laptop);
    indicator.update(IndicatorState::successCopied());
    // Comes after update, since a later update would cancel it. The delay is in seconds: 1.8 falls
    // due at 1800 ms, so the panel must still be up at 1799 and gone one millisecond later.
    indicator.hide(1.8);
    desk.loop.advance(1799ms);
    EXPECT_TRUE(panel().visible);
    desk.loop.advance(1ms);
    EXPECT_FALSE(panel().visible);
    EXPECT_EQ(indicator.model().state(), IndicatorState::hidden());
    EXPECT_TRUE(panel().scene.row.empty());
}

// The first hide is due at 6 s, the other call comes at 3 s and the check at 13 s. A surviving
// first timer would have hidden the panel by then, while the replacement hide of 14 is not due
// before 17 s.
TEST_F(Indicator, AnyLaterCallCancelsThePendingAutoHide) {
    const std::vector<std::pair<const char*, std::function<void(IndicatorController&)>>> later{
        {"update", [](auto& i) { i.update(IndicatorState::success()); }},
        {"show", [](auto& i) { i.show(IndicatorState::listening(), laptop); }},
        {"a longer hide", [](auto& i) { i.hide(14); }},
    };
    for (const auto& [name, call] : later) {
        // A desktop of its own for each call keeps timers left by one from being counted or fired
        // in the next; the fixture's desk is not used here.
        sim::SimDesktop local;
        local.workspace.screenList = {laptop};
        IndicatorController controller(local.desktop);
        controller.show(IndicatorState::error("Сбой"), laptop);
        controller.hide(6);
        local.loop.advance(3s);
        call(controller);
        local.loop.advance(10s);
        EXPECT_TRUE(local.indicatorPanel.visible) << name;
        // One timer may remain, the replacement of the longer hide; more would mean that the
        // cancelled one is still queued.
        EXPECT_LE(local.loop.pendingTimers(), 1u) << name;
    }
}

TEST_F(Indicator, ButtonsFireTheModelsCallbacksAndUnfilledOnesDoNothing) {
    indicator.show(IndicatorState::accessNeeded(), laptop);
    // No callback is set yet, so these two presses must pass without effect; only the presses
    // after the assignments may appear in fired.
    desk.indicatorPanel.press(platform::IndicatorButton::dismiss);
    desk.indicatorPanel.press(platform::IndicatorButton::openAccessHelp);

    std::vector<std::string> fired;
    indicator.model().onDismiss = [&] { fired.push_back("dismiss"); };
    indicator.model().onOpenAccessHelp = [&] { fired.push_back("help"); };
    desk.indicatorPanel.press(platform::IndicatorButton::openAccessHelp);
    desk.indicatorPanel.press(platform::IndicatorButton::dismiss);
    EXPECT_EQ(fired, (std::vector<std::string>{"help", "dismiss"}));
}

TEST_F(Indicator, ThePanelRedrawsOnEveryModelChangeOnceItExists) {
    // Before the first show there is no panel to draw on, so a model change must not cause a
    // render.
    indicator.model().setLevel(0.5f);
    EXPECT_EQ(panel().renders, 0);
    indicator.show(IndicatorState::listening(), laptop);
    const int renders = panel().renders;
    indicator.model().setLevel(0.0f);
    EXPECT_EQ(panel().renders, renders + 1);
    // An assert, not an expect, because the next line indexes the row. The three items are dot,
    // bars and text; at level 0 the bars rest at their lowest height, 5.
    ASSERT_EQ(panel().scene.row.size(), 3u);
    EXPECT_EQ(panel().scene.row[1].barHeights, (std::vector<double>{5, 5, 5, 5, 5}));
}

// The desktop outlives the controller on purpose: the hide due at 6 s and the dismiss button both
// come after the controller's end and must not reach it. The panel staying visible shows that the
// timer did nothing, and also that destroying the controller does not take the panel down.
TEST(IndicatorLifetime, ATimerOrButtonAfterTheControllerIsGoneDoesNothing) {
    sim::SimDesktop desk;
    {
        IndicatorController controller(desk.desktop);
        controller.show(IndicatorState::error("Сбой"), laptop);
        controller.hide(6);
    }
    desk.loop.advance(7s);
    desk.indicatorPanel.press(platform::IndicatorButton::dismiss);
    EXPECT_TRUE(desk.indicatorPanel.visible);
}

}  // namespace
