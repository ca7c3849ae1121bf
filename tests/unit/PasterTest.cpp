// Saving and giving back the clipboard around a paste, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>

#include "Paster.h"
#include "RowName.h"
#include "platform/sim/SimDesktop.h"

namespace {

using platform::ClipboardItem;
using Items = std::vector<ClipboardItem>;
using Lines = std::vector<std::string>;

// The round-trip table picks entries out of this item by index, so reordering them changes what
// its rows mean.
const ClipboardItem richText{{"text/rtf", {"{\\rtf1 \\b жирный\\b0}", ""}},
                             {"text/html", {"<b>жирный</b>", ""}},
                             {"text/plain;charset=utf-8", {"жирный", ""}}};
const ClipboardItem fileA{{"text/uri-list", {"file:///home/u/a.txt\r\n", ""}}};
// The length is given because the bytes end in two NULs; without it the string would stop after
// eight of the ten.
const ClipboardItem fileB{{"text/uri-list", {"file:///home/u/b.png\r\n", ""}},
                          {"image/png", {std::string("\x89PNG\r\n\x1a\n\0\0", 10), ""}}};
// X11 carries a representation's property type and unit size; they come back as they were.
const ClipboardItem x11Targets{{"UTF8_STRING", {"текст", "UTF8_STRING/8"}},
                               {"application/x-color", {std::string(8, '\xff'), "application/x-color/16"}}};

struct PasterRow {
    std::string name;
    Items clipboard;
    // Matched by type in every item, not in one chosen item.
    std::set<std::string> unreadable;
    Items saved;  // and what a restore brings back
};
// gtest finds this overload through the row's namespace and prints the name in place of the
// struct's raw bytes.
void PrintTo(const PasterRow& row, std::ostream* os) { *os << row.name; }

class ClipboardRoundTrip : public testing::TestWithParam<PasterRow> {};

TEST_P(ClipboardRoundTrip, ComesBackAsItWas) {
    const PasterRow& row = GetParam();
    sim::SimRunLoop loop;
    sim::SimClipboard clipboard{loop};
    clipboard.items = row.clipboard;
    clipboard.unreadableTypes = row.unreadable;

    const auto saved = Paster::snapshotClipboard(clipboard, loop);
    EXPECT_EQ(saved, row.saved);

    // Overwrites the clipboard so that a restore that does nothing fails, even in the `Empty` row,
    // where the dictated text has to go.
    clipboard.writeText("продиктовано");
    clipboard.unreadableTypes.clear();
    // Taken after the write above, so that the difference checked below is the restore's alone.
    const auto count = clipboard.changeCount();
    Paster::restoreClipboard(clipboard, saved);
    EXPECT_EQ(clipboard.items, row.saved);
    EXPECT_NE(clipboard.changeCount(), count) << "a restore is a write like any other";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardRoundTrip,
    testing::Values(PasterRow{"Empty", {}, {}, {}}, PasterRow{"RichTextWithEveryType", {richText}, {}, {richText}},
                    PasterRow{"SeveralFilesInOrder", {fileA, fileB, richText}, {}, {fileA, fileB, richText}},
                    PasterRow{"TagsKept", {x11Targets}, {}, {x11Targets}},
                    PasterRow{"AnUnreadableTypeIsLeftOut", {richText}, {"text/html"}, {{richText[0], richText[2]}}},
                    PasterRow{"AnItemWithNothingReadableIsLeftOut", {fileA, fileB}, {"image/png", "text/uri-list"}, {}},
                    PasterRow{"OnlyTheUnreadableItemGoes", {fileA, richText}, {"text/uri-list"}, {richText}}),
    RowName{});

// Checks the simulated desktop that the tests below lean on; the keystroke is sent directly and no
// `Paster` takes part.
TEST(Paster, PastesIntoTheFocusedElement) {
    sim::SimDesktop d;
    auto field = sim::SimFocusReader::element(1);
    d.focusReader.focused = field;
    d.clipboard.writeText("текст");
    d.keySynth.sendPaste();
    ASSERT_EQ(d.keySynth.pastes.size(), 1u);
    EXPECT_EQ(field->text, "текст");
}

// A paste cut short at one of its waits: by the end of its dictation, whose ender gives the
// clipboard back, or by the paster going away. Either way the paste touches nothing more, and a
// paster that is gone never resumes the coroutine that awaits it.
struct CutShortRow {
    std::string name;
    // When false the field never takes the paste, so the paster is still waiting for the read at
    // 1000 ms.
    bool targetReads;
    long long cutAtMs;
    // Chooses the cut: true destroys the paster, false ends the dictation and gives the clipboard
    // back.
    bool pasterGone;
    std::size_t pastes;
    Lines trace;
    Items clipboard;
};
void PrintTo(const CutShortRow& row, std::ostream* os) { *os << row.name; }

// Lives in the coroutine's frame, so `freed` is recorded when that frame is destroyed, whether the
// body ran to its end or was dropped while suspended.
struct Frame {
    Lines& trace;
    ~Frame() { trace.push_back("freed"); }
};

async::Task<bool> kept() { co_return true; }

// The references are kept across every wait, so what they name must outlive the frame. The test's
// later change to `current` is seen through one of them.
async::Detached pasteAndTell(Paster& paster, const bool& current, Lines& trace) {
    Frame frame{trace};
    const auto outcome = co_await paster.paste(
        "продиктовано", true, [&current] { return current; }, kept, [&trace] { trace.push_back("received"); });
    trace.push_back(outcome == Paster::Outcome::abandoned ? "abandoned" : "finished");
}

class CutShort : public testing::TestWithParam<CutShortRow> {};

TEST_P(CutShort, TouchesNothingMore) {
    const CutShortRow& row = GetParam();
    sim::SimDesktop d;
    d.focusReader.focused = sim::SimFocusReader::element(1);
    d.focusReader.focused->takesPaste = row.targetReads;
    d.clipboard.items = {richText};
    // Held by pointer so that a row can destroy it in the middle of a paste.
    auto paster = std::make_unique<Paster>(d.loop, d.clipboard, d.keySynth);
    bool current = true;
    Lines trace;

    pasteAndTell(*paster, current, trace);
    d.loop.advance(std::chrono::milliseconds(row.cutAtMs));
    if (row.pasterGone) {
        paster.reset();
    } else {
        // Cleared before the clipboard is given back, so that a paste asking from then on learns
        // its dictation is over.
        current = false;
        paster->giveClipboardBack();
    }
    // Long enough for leftover waits to fire: a stale one would show as another keystroke, trace
    // entry or clipboard change.
    d.loop.advance(std::chrono::seconds(10));

    EXPECT_EQ(d.keySynth.pastes.size(), row.pastes);
    EXPECT_EQ(trace, row.trace);
    EXPECT_EQ(d.clipboard.items, row.clipboard);
}

// The clipboard when the paster goes away mid-paste: the dictated text stays, as its destruction
// restores nothing.
const Items ours{{{"text/plain;charset=utf-8", {"продиктовано", ""}}}};

// The cut times depend on the paster's own delays: the keystroke falls between 60 and 300 ms, the
// report between 300 and 800 ms, and the restore after 800 ms. Changing a delay can move a cut
// into another stage. Without `abandoned` or `finished` in the trace, the coroutine was freed and
// never resumed.
INSTANTIATE_TEST_SUITE_P(
    Table, CutShort,
    testing::Values(
        CutShortRow{"DictationEndsWhileTheReadIsAwaited", false, 1000, false, 1, {"abandoned", "freed"}, {richText}},
        CutShortRow{"PasterGoneBeforeTheKeystroke", true, 60, true, 0, {"freed"}, ours},
        CutShortRow{"PasterGoneBeforeTheReport", true, 300, true, 1, {"freed"}, ours},
        CutShortRow{"PasterGoneWhileTheReadIsAwaited", false, 1000, true, 1, {"freed"}, ours},
        CutShortRow{"PasterGoneBeforeTheRestore", true, 800, true, 1, {"received", "freed"}, ours}),
    RowName{});

struct PasteableRow {
    std::string name;
    std::string text;
    std::string pasted;
};
void PrintTo(const PasteableRow& row, std::ostream* os) { *os << row.name; }

class PasteableText : public testing::TestWithParam<PasteableRow> {};

TEST_P(PasteableText, KeepsWhatAFieldCanHold) { EXPECT_EQ(Paster::pasteableText(GetParam().text), GetParam().pasted); }

// The length 15 counts bytes: seven Cyrillic letters of two bytes each and the NUL. Only the
// escape byte of `\x1b[0m` is a control, so `[0m` stays as text. In the last row 0xC3 announces a
// second byte that `b` cannot be, so 0xC3 goes and `b` stays; the literal is split because `\xc3b`
// would read as one longer escape.
INSTANTIATE_TEST_SUITE_P(Table, PasteableText,
                         testing::Values(PasteableRow{"PlainTextUntouched", "Привет, мир! 👋🏽 e\u0301",
                                                      "Привет, мир! 👋🏽 e\u0301"},
                                         PasteableRow{"NulDropped", std::string("до\0после", 15), "допосле"},
                                         PasteableRow{"LineBreaksAndTabsKept", "а\r\nб\tв\n", "а\r\nб\tв\n"},
                                         PasteableRow{"OtherControlsDropped", "a\x01\x07\x1b[0m\x7f\u0085b", "a[0mb"},
                                         PasteableRow{"FormattingCharactersKept", "a\u200db\u00ad", "a\u200db\u00ad"},
                                         PasteableRow{"BrokenBytesDropped",
                                                      "a\xff\xc3"
                                                      "b",
                                                      "ab"}),
                         RowName{});

}  // namespace
