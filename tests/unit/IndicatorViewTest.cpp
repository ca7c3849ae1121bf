/*
 * Checks what IndicatorView draws for a model, without a controller or a panel. Each table row
 * fills a model, asks for its scene and turns the items into short strings, which are compared
 * with the expected ones, so a failure reads as a difference between two descriptions. Row
 * spacing, padding and border are checked as numbers beside them. The bar heights are tested on
 * their own, since the descriptions leave them out.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include <sstream>

#include "IndicatorView.h"

namespace {

using platform::IndicatorItem;

// One line per item, nested columns in brackets: what a renderer is told to draw.
std::string describe(const IndicatorItem& item) {
    // Numbers go out in the stream's default format, so 9.0 reads "9" and 19.5 reads "19.5"; the
    // expected strings depend on that.
    std::ostringstream out;
    // Indexed by the enum's numeric value, so the names must stand in the order of
    // platform::IndicatorTint, and those below in the order of the weights. A value added to
    // either enum needs its name here, or the lookup goes wrong.
    const char* tints[] = {"primary", "secondary", "accent", "red", "green", "blue", "yellow", "orange"};
    const char* weights[] = {"regular", "medium", "semibold"};
    switch (item.kind) {
        case IndicatorItem::Kind::recordingDot: out << "dot " << item.diameter; break;
        case IndicatorItem::Kind::waveBars:
            out << "bars w" << item.barWidth << " gap" << item.barSpacing << " r" << item.barCornerRadius;
            break;
        case IndicatorItem::Kind::spinner: out << "spinner x" << item.spinnerScale; break;
        case IndicatorItem::Kind::symbol:
            out << "symbol " << item.text << " " << tints[int(item.tint)] << " " << item.fontSize;
            break;
        case IndicatorItem::Kind::text:
            out << "«" << item.text << "» " << item.fontSize << " " << weights[int(item.weight)];
            // Defaults are left out to keep the strings short: no tint means primary, and no lines
            // or width means a limit of 0, that is none set. So «Слушаю» 13 medium also states
            // that the text is primary and unlimited.
            if (item.tint != platform::IndicatorTint::primary) out << " " << tints[int(item.tint)];
            if (item.maxLines) out << " lines" << item.maxLines;
            if (item.maxWidth) out << " width" << item.maxWidth;
            break;
        case IndicatorItem::Kind::button:
            out << "button «" << item.text << "» "
                << (item.buttonStyle == platform::IndicatorButtonStyle::prominent ? "prominent" : "bordered") << " → "
                << (item.button == platform::IndicatorButton::dismiss ? "dismiss" : "help");
            break;
        case IndicatorItem::Kind::column:
            out << "column " << (item.alignment == platform::IndicatorAlignment::leading ? "leading" : "center")
                << " gap" << item.spacing;
            if (item.maxWidth) out << " width" << item.maxWidth;
            out << " [";
            // Children go through this same function, so a column may hold texts, buttons or
            // further columns.
            for (size_t i = 0; i < item.children.size(); ++i) out << (i ? "; " : "") << describe(item.children[i]);
            out << "]";
            break;
    }
    return out.str();
}

std::vector<std::string> describe(const platform::IndicatorScene& scene) {
    std::vector<std::string> lines;
    for (const auto& item : scene.row) lines.push_back(describe(item));
    return lines;
}

// Everything from state to hotkeyTitle is put into the model; items is the expected scene, one
// description per item from left to right, and is empty where nothing is drawn.
struct SceneRow {
    std::string name;
    IndicatorState state;
    double scale;
    bool showText;
    bool showHint;
    std::string hotkeyTitle;
    std::vector<std::string> items;
};

class IndicatorScene : public testing::TestWithParam<SceneRow> {};

TEST_P(IndicatorScene, DrawsTheItemsOfTheState) {
    const auto& row = GetParam();
    IndicatorModel model;
    model.setState(row.state);
    model.setScale(row.scale);
    model.setShowText(row.showText);
    model.setShowHotkeyHint(row.showHint);
    model.setHotkeyTitle(row.hotkeyTitle);

    const auto scene = IndicatorView::scene(model);
    EXPECT_EQ(describe(scene), row.items);
    // Spacing and padding grow with the scale, 8 to 16 at scale 2 for instance, while the border
    // keeps its 0.5. Exact comparison works because the table's scales 1, 1.5 and 2 and these
    // products have exact binary values.
    EXPECT_EQ(scene.rowSpacing, 8 * row.scale);
    EXPECT_EQ(scene.paddingHorizontal, 14 * row.scale);
    EXPECT_EQ(scene.paddingVertical, 9 * row.scale);
    EXPECT_EQ(scene.borderWidth, 0.5);
}

// Shared by rows of different scale, because bar width, gap and corner radius do not change with
// it.
const std::string bars = "bars w3 gap2.5 r1.5";
// Only the explanation varies; the other strings are fixed for scale 1. Its place, second in the
// column, is the one the controller test reads its text from.
std::vector<std::string> accessNeededItems(const std::string& why) {
    return {
        "symbol hand.raised.fill orange 17",
        "column leading gap3 width300 [«Не могу вставить текст сам» 13 semibold; «" + why +
            "» 10.5 regular secondary lines2; "
            "«Текст уже скопирован: нажмите Ctrl+V, чтобы вставить вручную.» 10.5 regular secondary lines2]",
        "column center gap4 [button «Как разрешить» prominent → help; button «Позже» bordered → dismiss]",
    };
}
// The explanation expected from a model that was given none, as in this table, where the test
// never sets one.
const std::vector<std::string> accessNeeded =
    accessNeededItems("Система не дала нажать клавиши за вас. Покажу, что можно сделать.");

// Font sizes follow the scale: 13 becomes 26 at scale 2 and 19.5 at 1.5, while the dot and the
// column gap of 1 stay. Turning showText off strips listening, transcribing and the successes to
// their symbols, but notice, error and accessNeeded keep their words, as they would say nothing
// without them. The hint needs showText as well; without a hint the title stands in the row
// directly, not in a column. An empty hotkey title still leaves the hint line in place.
INSTANTIATE_TEST_SUITE_P(
    Table, IndicatorScene,
    testing::Values(
        SceneRow{"HiddenDrawsNothing", IndicatorState::hidden(), 1, true, true, "Alt+Пробел", {}},
        SceneRow{"ListeningWithHint",
                 IndicatorState::listening(),
                 1,
                 true,
                 true,
                 "Alt+Пробел",
                 {"dot 9", bars,
                  "column leading gap1 [«Слушаю» 13 medium; «Alt+Пробел — закончить» 10 regular secondary lines1]"}},
        SceneRow{
            "ListeningHintWithEmptyTitle",
            IndicatorState::listening(),
            1,
            true,
            true,
            "",
            {"dot 9", bars, "column leading gap1 [«Слушаю» 13 medium; « — закончить» 10 regular secondary lines1]"}},
        SceneRow{"ListeningWithoutHint",
                 IndicatorState::listening(),
                 1,
                 true,
                 false,
                 "Alt+Пробел",
                 {"dot 9", bars, "«Слушаю» 13 medium"}},
        SceneRow{"ListeningWithoutTextIgnoresTheHint",
                 IndicatorState::listening(),
                 1,
                 false,
                 true,
                 "Alt+Пробел",
                 {"dot 9", bars}},
        SceneRow{"ListeningAtScaleTwoKeepsDotBarsAndColumnGap",
                 IndicatorState::listening(),
                 2,
                 true,
                 true,
                 "Ctrl+K",
                 {"dot 9", bars,
                  "column leading gap1 [«Слушаю» 26 medium; «Ctrl+K — закончить» 20 regular secondary lines1]"}},
        SceneRow{
            "Transcribing", IndicatorState::transcribing(), 1, true, true, "", {"spinner x1", "«Распознаю» 13 medium"}},
        SceneRow{"PostprocessingAtScale",
                 IndicatorState::postprocessing(),
                 1.5,
                 true,
                 true,
                 "",
                 {"spinner x1.5", "«Исправляю текст» 19.5 medium"}},
        SceneRow{"TranscribingWithoutText", IndicatorState::transcribing(), 1, false, true, "", {"spinner x1"}},
        SceneRow{"Success",
                 IndicatorState::success(),
                 1,
                 true,
                 true,
                 "",
                 {"symbol checkmark.circle.fill green 16", "«Вставлено» 13 medium"}},
        SceneRow{"SuccessWithoutText",
                 IndicatorState::success(),
                 1,
                 false,
                 true,
                 "",
                 {"symbol checkmark.circle.fill green 16"}},
        SceneRow{"SuccessCopiedWithoutText",
                 IndicatorState::successCopied(),
                 2,
                 false,
                 true,
                 "",
                 {"symbol doc.on.clipboard.fill blue 30"}},
        SceneRow{"SuccessCopiedTellsHowToPaste",
                 IndicatorState::successCopied(),
                 1,
                 true,
                 true,
                 "",
                 {"symbol doc.on.clipboard.fill blue 15",
                  "column leading gap1 [«Скопировано» 13 medium; «Ctrl+V — вставить» 10 regular secondary lines1]"}},
        SceneRow{"SuccessCopiedWithoutHint",
                 IndicatorState::successCopied(),
                 1,
                 true,
                 false,
                 "",
                 {"symbol doc.on.clipboard.fill blue 15", "«Скопировано» 13 medium"}},
        SceneRow{"NoticeShowsItsTextWithoutShowText",
                 IndicatorState::notice("Запись слишком короткая"),
                 1,
                 false,
                 true,
                 "",
                 {"symbol info.circle secondary 15", "«Запись слишком короткая» 12 medium"}},
        SceneRow{"ErrorHasThreeLinesInABoxAndADismissButton",
                 IndicatorState::error("Сбой записи: нет микрофона"),
                 2,
                 false,
                 true,
                 "",
                 {"symbol exclamationmark.triangle.fill yellow 30",
                  "«Сбой записи: нет микрофона» 24 medium lines3 width580", "button «Понятно» bordered → dismiss"}},
        SceneRow{"AccessNeededAlwaysShowsEverything", IndicatorState::accessNeeded(), 1, false, false, "",
                 accessNeeded}),
    RowName{});

TEST(IndicatorBars, HeightsFollowTheLevelUpToTheCap) {
    struct Row {
        float level;
        std::vector<double> heights;
    };
    const std::vector<Row> rows{
        {0.0f, {5, 5, 5, 5, 5}},
        {0.0625f, {12, 16.2, 19, 16.2, 12}},
        {1.0f / 14.0f, {13, 17.8, 21, 17.8, 13}},
        {0.5f, {13, 17.8, 21, 17.8, 13}},
    };
    for (const auto& row : rows) {
        const auto heights = IndicatorView::barHeights(row.level);
        // Stops the test on a wrong count, since the loop below indexes five heights.
        ASSERT_EQ(heights.size(), 5u);
        // The tolerance covers the float level: 1/14 has no exact binary value, so its heights may
        // miss 21 and the others by a tiny amount.
        for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(heights[i], row.heights[i], 1e-5) << row.level << " bar " << i;
    }
    // The number of bars is a parameter; the calls above leave it out and get five.
    EXPECT_EQ(IndicatorView::barHeights(0.2f, 3).size(), 3u);
}

}  // namespace
