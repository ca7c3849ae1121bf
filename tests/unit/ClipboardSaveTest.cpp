// Saving the user's clipboard within its budget, and ahead of the paste while the user speaks.
#include <gtest/gtest.h>

#include <chrono>

#include "CapturedLog.h"
#include "ClipboardSave.h"
#include "Paster.h"
#include "RowName.h"
#include "SessionFixture.h"
#include "platform/sim/SimDesktop.h"

namespace {

using platform::ClipboardItem;
using Items = std::vector<ClipboardItem>;
using Lines = std::vector<std::string>;
using Types = std::vector<std::string>;

// `offered` is the order in which the clipboard's owner lists its types, `read` the order in which
// they should be fetched.
struct OrderRow {
    std::string name;
    Types offered;
    Types read;
};
// GoogleTest finds this by the row's namespace and prints the row's name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const OrderRow& row, std::ostream* os) { *os << row.name; }

class ReadingOrder : public testing::TestWithParam<OrderRow> {};

TEST_P(ReadingOrder, TextThenTheFirstImageThenTheRest) {
    const auto& row = GetParam();
    Types read;
    // The function returns positions in `offered`, not names, so they are turned back into names
    // before comparing.
    for (const auto index : platform::clipboardReadingOrder(row.offered)) read.push_back(row.offered[index]);
    EXPECT_EQ(read, row.read);
}

// Within each group the offered order stays. In the second row the three text types move to the
// front as html, UTF8_STRING, STRING, and then the images follow as they stood, with image/bmp
// first although image/png is there too.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadingOrder,
    testing::Values(
        OrderRow{"GtkPicture", {"image/png", "image/jpeg", "image/bmp"}, {"image/png", "image/jpeg", "image/bmp"}},
        OrderRow{"TextBeforeImagesWhereverItStands",
                 {"image/bmp", "application/x-qt-image", "text/html", "UTF8_STRING", "image/png", "STRING"},
                 {"text/html", "UTF8_STRING", "STRING", "image/bmp", "application/x-qt-image", "image/png"}},
        OrderRow{"NoImage",
                 {"text/uri-list", "x-special/gnome-copied-files", "text/plain"},
                 {"text/uri-list", "text/plain", "x-special/gnome-copied-files"}},
        OrderRow{"Empty", {}, {}}),
    RowName{});

std::string bytes(std::size_t count) { return std::string(count, 'x'); }

// A budget counted in KiB, so that the cases stay small.
constexpr platform::ClipboardBudget kSmall{10 * 1024, 12 * 1024, std::chrono::seconds(1), std::chrono::seconds(2)};

// `endless` names the types whose data never stops coming. `log` is the complete expected log, so
// an empty one means that nothing may be reported.
struct BudgetRow {
    std::string name;
    Items clipboard;
    std::set<std::string> endless;
    Items saved;
    Lines log;
};
void PrintTo(const BudgetRow& row, std::ostream* os) { *os << row.name; }

// Offers 20 KiB against a total of 12. The text is read first and takes 4, image/png takes the
// remaining 8 exactly, and nothing is left for image/bmp.
const ClipboardItem picture{
    {"image/png", {bytes(8 * 1024), ""}}, {"image/bmp", {bytes(8 * 1024), ""}}, {"text/html", {bytes(4 * 1024), ""}}};

class WithinTheBudget : public testing::TestWithParam<BudgetRow> {};

// Nothing here advances the loop's clock, so the rows are about the limits on size and not those
// on time.
TEST_P(WithinTheBudget, SavesWhatFitsAndNamesWhatNot) {
    const auto& row = GetParam();
    CapturedLog log;
    sim::SimRunLoop loop;
    sim::SimClipboard clipboard{loop};
    clipboard.items = row.clipboard;
    clipboard.endlessTypes = row.endless;

    ClipboardSave save(clipboard, loop.now(), kSmall);
    // Each step does a part of the work and returns true while there is more to do, so the loop's
    // body stays empty.
    while (save.step(loop.now())) {
    }
    // `take` is called on an rvalue: it hands over what was saved, and the save is not to be used
    // afterwards.
    EXPECT_EQ(std::move(save).take(), row.saved);
    EXPECT_EQ(log.logLines(), row.log);
}

// A type may take 10 KiB or what is left of the 12 in all, whichever is less, and the log names
// the limit that applied: after 5 KiB of text an image may have 12 - 5 = 7. Filling the total
// exactly is allowed, as with the two items of 6 KiB, which also shows that the items share one
// total. A type that is too big is left out whole, never saved in part.
INSTANTIATE_TEST_SUITE_P(
    Table, WithinTheBudget,
    testing::Values(BudgetRow{"TheTextAndTheFirstImageFitTheRestIsNamed",
                              {picture},
                              {},
                              {{picture[0], picture[2]}},
                              {"буфер обмена: не сохранены image/bmp: бюджет сохранения исчерпан"}},
                    BudgetRow{"ATypeOverItsShareIsLeftOutAndTheRestGoOn",
                              {{{"image/png", {bytes(11 * 1024), ""}}, {"image/jpeg", {bytes(2 * 1024), ""}}}},
                              {},
                              {{{"image/jpeg", {bytes(2 * 1024), ""}}}},
                              {"буфер обмена: image/png не сохранён: больше 10 КиБ"}},
                    BudgetRow{"ALaterTypeGetsWhatIsLeftInAll",
                              {{{"text/plain", {bytes(5 * 1024), ""}}, {"image/png", {bytes(9 * 1024), ""}}}},
                              {},
                              {{{"text/plain", {bytes(5 * 1024), ""}}}},
                              {"буфер обмена: image/png не сохранён: больше 7 КиБ"}},
                    BudgetRow{"AStreamThatNeverEndsIsCut",
                              {{{"UTF8_STRING", {"текст", ""}}, {"image/png", {"", ""}}}},
                              {"image/png"},
                              {{{"UTF8_STRING", {"текст", ""}}}},
                              {"буфер обмена: image/png не сохранён: больше 10 КиБ"}},
                    BudgetRow{"ItemsInOrderEachWithinWhatIsLeft",
                              {{{"text/uri-list", {bytes(6 * 1024), ""}}}, {{"text/uri-list", {bytes(6 * 1024), ""}}}},
                              {},
                              {{{"text/uri-list", {bytes(6 * 1024), ""}}}, {{"text/uri-list", {bytes(6 * 1024), ""}}}},
                              {}}),
    RowName{});

// Two types, so saving it takes two reads; `copiedLater` has one type and takes one. The read
// counts below rest on this.
const ClipboardItem rich{{"text/html", {"<b>мой</b>", ""}}, {"text/plain;charset=utf-8", {"мой", ""}}};
const ClipboardItem copiedLater{{"text/plain;charset=utf-8", {"скопировано во время записи", ""}}};

// Stands for the check of whether the field took the text, and says yes at once.
async::Task<bool> keptByTheField() { co_return true; }

// A paste on the simulated desktop whose field takes the text.
struct Pasting {
    // `rich` is what the user had before the dictation, and so what a finished paste has to give
    // back.
    Pasting() {
        d.focusReader.focused = sim::SimFocusReader::element(1);
        d.clipboard.items = {rich};
    }
    // Detached, so nobody waits for it: `outcome` stays empty until the loop has carried the paste
    // to its end. It uses `this` throughout, so the struct has to outlive it.
    async::Detached paste() {
        outcome = co_await paster.paste(
            "продиктовано", true, [this] { return current; }, keptByTheField, [] {});
    }
    // Runs what is ready, then moves the clock two seconds on for the steps of the paste that
    // wait. Read the outcome and the clipboard only after this.
    void finish() {
        d.loop.runPending();
        d.loop.advance(std::chrono::seconds(2));
    }
    sim::SimDesktop d;
    Paster paster{d.loop, d.clipboard, d.keySynth};
    bool current = true;
    std::optional<Paster::Outcome> outcome;
};

// What the user does between the save ahead and the paste, and what the paste then reads and
// gives back.
struct AheadRow {
    std::string name;
    bool userCopiesMeanwhile;
    bool pasteBeforeTheSaveEnds;
    // Reads beyond the two of the save ahead: none if that save can be used, one if the clipboard
    // now holds `copiedLater`.
    std::size_t readsByThePaste;
    Items givenBack;
};
void PrintTo(const AheadRow& row, std::ostream* os) { *os << row.name; }

class SavedAhead : public testing::TestWithParam<AheadRow> {};

TEST_P(SavedAhead, ThePasteReadsOnlyWhatChanged) {
    const auto& row = GetParam();
    Pasting p;
    p.paster.saveClipboard([&p] { return p.current; });
    // Skipping this leaves the save unfinished when the paste begins, which is the case of the
    // last row.
    if (!row.pasteBeforeTheSaveEnds) p.d.loop.runPending();
    if (row.userCopiesMeanwhile) p.d.clipboard.userCopies({copiedLater});
    // With the save still under way the counter cannot be trusted to show both of its reads yet,
    // so they are counted in advance. A paste that started a save of its own would push the total
    // past 2 and fail the row.
    const auto readsAhead = row.pasteBeforeTheSaveEnds ? std::size_t{2} : p.d.clipboard.reads;
    EXPECT_EQ(readsAhead, 2u);

    p.paste();
    p.finish();
    EXPECT_EQ(p.outcome, Paster::Outcome::pasted);
    EXPECT_EQ(p.d.clipboard.reads - readsAhead, row.readsByThePaste);
    // A copy made in the meantime wins: the user gets `copiedLater` back and not the older content
    // that was saved ahead.
    EXPECT_EQ(p.d.clipboard.items, row.givenBack);
}

INSTANTIATE_TEST_SUITE_P(Table, SavedAhead,
                         testing::Values(AheadRow{"Unchanged", false, false, 0, {rich}},
                                         AheadRow{"CopiedOverMeanwhile", true, false, 1, {copiedLater}},
                                         AheadRow{"ThePasteWaitsForTheSaveUnderWay", false, true, 0, {rich}}),
                         RowName{});

TEST(SavedAhead, ADictationThatEndsStopsItsSaveAndItsPaste) {
    Pasting p;
    // Counts how often the save asks whether to go on: the first answer is yes (1 < 2), the second
    // no, so one of the two types is read.
    int asked = 0;
    // The dictation ends after the save's first read.
    p.paster.saveClipboard([&] { return ++asked < 2; });
    // The paste's own condition still says the dictation is current. It is abandoned all the same,
    // because the save it relies on was stopped.
    p.paste();
    p.finish();
    EXPECT_EQ(p.d.clipboard.reads, 1u);
    EXPECT_EQ(p.outcome, Paster::Outcome::abandoned);
    // An abandoned paste presses no keys and leaves the clipboard as the user had it.
    EXPECT_TRUE(p.d.keySynth.pastes.empty());
    EXPECT_EQ(p.d.clipboard.items, Items{rich});
}

TEST(SavedAhead, AForgottenSaveIsReadAgainByThePaste) {
    Pasting p;
    p.paster.saveClipboard([] { return true; });
    p.d.loop.runPending();
    p.paster.forgetSavedClipboard();
    p.paste();
    p.finish();
    // Two reads ahead and two more by the paste, which had nothing saved to use.
    EXPECT_EQ(p.d.clipboard.reads, 4u);
    EXPECT_EQ(p.outcome, Paster::Outcome::pasted);
    EXPECT_EQ(p.d.clipboard.items, Items{rich});
}

// The same promise through the whole session: both reads happen at the first press, and the count
// is still 2 after the text is in the field and the clipboard has been given back.
TEST_F(Session, TheClipboardIsSavedWhileTheUserSpeaksAndThePasteReadsItNoMore) {
    sim.clipboard.userCopies({rich});
    press();
    EXPECT_EQ(sim.clipboard.reads, 2u) << "saved as the recording starts";
    speak(2.0);
    advanceMs(2000);
    press();
    coordinator.handleResult("Привет, мир");
    settle();
    // Gives the paste time to put the user's clipboard back before it is compared.
    advanceMs(2000);
    EXPECT_EQ(field->text, "Привет, мир");
    EXPECT_EQ(sim.clipboard.reads, 2u);
    EXPECT_EQ(sim.clipboard.items, Items{rich});
}

}  // namespace
