// What the indicator shows, and how its model tells the view of each change.
#include <gtest/gtest.h>

#include "IndicatorModel.h"

namespace {

// Equality takes in both the case and its text, so a notice and an error carrying the same word
// still differ.
TEST(IndicatorState, EqualWhenSameCaseAndSameText) {
    EXPECT_EQ(IndicatorState::notice("a"), IndicatorState::notice("a"));
    EXPECT_NE(IndicatorState::notice("a"), IndicatorState::notice("b"));
    EXPECT_NE(IndicatorState::notice("a"), IndicatorState::error("a"));
    EXPECT_EQ(IndicatorState::listening(), IndicatorState::listening());
    EXPECT_NE(IndicatorState::success(), IndicatorState::successCopied());
    EXPECT_EQ(IndicatorState(), IndicatorState::hidden());
}

TEST(IndicatorModel, StartsHiddenWithDefaultsAndTellsObserversOfEveryAssignment) {
    IndicatorModel model;
    EXPECT_EQ(model.state(), IndicatorState::hidden());
    EXPECT_EQ(model.level(), 0.0f);
    EXPECT_TRUE(model.showText());
    EXPECT_EQ(model.scale(), 1.0);
    EXPECT_EQ(model.hotkeyTitle(), "Alt+Пробел");
    EXPECT_TRUE(model.showHotkeyHint());
    EXPECT_FALSE(model.onOpenAccessHelp || model.onDismiss);

    // Six setters run before the count is read, one of them with an unchanged value. Assigning the
    // onDismiss callback afterwards adds nothing, which is why 6 is expected and not 7.
    int told = 0;
    const auto id = model.observe([&] { ++told; });
    model.setState(IndicatorState::listening());
    model.setLevel(0.1f);
    model.setShowText(true);  // unchanged still counts
    model.setScale(2);
    model.setHotkeyTitle("Ctrl+K");
    model.setShowHotkeyHint(false);
    model.onDismiss = [] {};
    EXPECT_EQ(told, 6);

    // The id returned by observe ends that one subscription, so the level set next must leave the
    // count at 6.
    model.unobserve(id);
    model.setLevel(0.2f);
    EXPECT_EQ(told, 6);
}

}  // namespace
