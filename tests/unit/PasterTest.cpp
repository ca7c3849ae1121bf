// Saving and giving back the clipboard around a paste, byte for byte.
#include <gtest/gtest.h>

#include <set>

#include "Paster.h"
#include "RowName.h"
#include "platform/sim/SimDesktop.h"

namespace {

using platform::ClipboardItem;
using Items = std::vector<ClipboardItem>;

const ClipboardItem richText{{"text/rtf", {"{\\rtf1 \\b жирный\\b0}", ""}},
                             {"text/html", {"<b>жирный</b>", ""}},
                             {"text/plain;charset=utf-8", {"жирный", ""}}};
const ClipboardItem fileA{{"text/uri-list", {"file:///home/u/a.txt\r\n", ""}}};
const ClipboardItem fileB{{"text/uri-list", {"file:///home/u/b.png\r\n", ""}},
                          {"image/png", {std::string("\x89PNG\r\n\x1a\n\0\0", 10), ""}}};
// X11 carries a representation's property type and unit size; they come back as they were.
const ClipboardItem x11Targets{{"UTF8_STRING", {"текст", "UTF8_STRING/8"}},
                               {"application/x-color", {std::string(8, '\xff'), "application/x-color/16"}}};

struct PasterRow {
    std::string name;
    Items clipboard;
    std::set<std::string> unreadable;
    Items saved;  // and what a restore brings back
};
void PrintTo(const PasterRow& row, std::ostream* os) { *os << row.name; }

class ClipboardRoundTrip : public testing::TestWithParam<PasterRow> {};

TEST_P(ClipboardRoundTrip, ComesBackAsItWas) {
    const PasterRow& row = GetParam();
    sim::SimRunLoop loop;
    sim::SimClipboard clipboard{loop};
    clipboard.items = row.clipboard;
    clipboard.unreadableTypes = row.unreadable;

    const auto saved = Paster::snapshotClipboard(clipboard);
    EXPECT_EQ(saved, row.saved);

    clipboard.writeText("продиктовано");
    clipboard.unreadableTypes.clear();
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

TEST(Paster, PastesIntoTheFocusedElement) {
    sim::SimDesktop d;
    auto field = sim::SimFocusReader::element(1);
    d.focusReader.focused = field;
    d.clipboard.writeText("текст");
    Paster::sendCmdV(d.keySynth);
    ASSERT_EQ(d.keySynth.pastes.size(), 1u);
    EXPECT_EQ(field->text, "текст");
}

struct PasteableRow {
    std::string name;
    std::string text;
    std::string pasted;
};
void PrintTo(const PasteableRow& row, std::ostream* os) { *os << row.name; }

class PasteableText : public testing::TestWithParam<PasteableRow> {};

TEST_P(PasteableText, KeepsWhatAFieldCanHold) { EXPECT_EQ(Paster::pasteableText(GetParam().text), GetParam().pasted); }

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
