// Telling from a field's text whether a paste arrived in it, the way programs report their text.
#include <gtest/gtest.h>

#include "PasteTarget.h"
#include "RowName.h"

namespace {

struct ArrivalRow {
    std::string name;
    platform::ElementText before;
    platform::ElementText after;
    std::string text;
    bool arrived;
};
void PrintTo(const ArrivalRow& row, std::ostream* os) { *os << row.name; }

class Arrival : public testing::TestWithParam<ArrivalRow> {};

TEST_P(Arrival, IsToldFromTheFieldsText) {
    const ArrivalRow& row = GetParam();
    EXPECT_EQ(PasteTarget::arrived(row.before, row.after, row.text), row.arrived);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Arrival,
    testing::Values(ArrivalRow{"TypedAtTheCaret", {5, 5, ""}, {16, 16, "Привет, мир"}, "Привет, мир", true},
                    ArrivalRow{"NothingChanged", {5, 5, ""}, {5, 5, "world"}, "Привет, мир", false},
                    ArrivalRow{"NoCaretAndNothingChanged", {5, -1, ""}, {5, -1, ""}, "мир", false},
                    // A selection of the same length replaced, the caret at its end before and after.
                    ArrivalRow{"OverASelection", {9, 9, ""}, {9, 9, "мир"}, "мир", true},
                    ArrivalRow{"OverALongerSelectionTheCaretAtItsStart", {9, 2, ""}, {6, 5, "мир"}, "мир", true},
                    // Qt counts UTF-16 units: the emoji is two there, one code point here.
                    ArrivalRow{"CountedInUtf16Units", {0, 0, ""}, {5, 5, "ёж 🎉"}, "ёж 🎉", true},
                    ArrivalRow{"IntoOneLineWithoutItsLineBreaks", {0, 0, ""}, {6, 6, "раздва"}, "раз\nдва", true},
                    // A second paste landed meanwhile, after ours.
                    ArrivalRow{"AndAnotherAfterIt", {0, 0, ""}, {6, 6, "два"}, "раз", true},
                    ArrivalRow{"OnlyPartOfIt", {0, 0, ""}, {2, 2, "ра"}, "раз", false}),
    RowName{});

}  // namespace
