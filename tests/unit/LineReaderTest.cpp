/*
 * Feeds a LineReader pieces of text and checks which JSON objects reach its callback. Every table
 * row runs the same body: a fresh reader takes the chunks in order, the callback turns each
 * message back into text, and the collected list must equal the row's. A separate test sends a
 * single line of about three megabytes through the same calls.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include "IPC.h"

namespace {

struct ReadRow {
    const char* name;
    std::vector<std::string> chunks;  // as the reads deliver them
    std::vector<std::string> delivered;
};

class LineReading : public testing::TestWithParam<ReadRow> {};

TEST_P(LineReading, DeliversEachObjectOnceInOrder) {
    const auto& row = GetParam();
    std::vector<std::string> got;
    // dump() writes compact JSON, so the expected strings show the parsed object and not the bytes
    // of the input line.
    LineReader reader([&](Json message) { got.push_back(message.dump()); });
    for (const auto& chunk : row.chunks) reader.feed(chunk);
    EXPECT_EQ(got, row.delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineReading,
    testing::Values(
        ReadRow{"TwoInOneRead", {"{\"a\":1}\n{\"b\":2}\n"}, {R"({"a":1})", R"({"b":2})"}},
        ReadRow{"SplitAcrossReads", {"{\"ty", "pe\":", "\"x\"}", "\n"}, {R"({"type":"x"})"}},
        ReadRow{"BlankLines", {"\n\n{}\n\n"}, {"{}"}},
        ReadRow{"DropsNonObjects", {"[1,2]\n\"text\"\n42\ntrue\nnull\n{broken\n{\"ok\":true}\n"}, {R"({"ok":true})"}},
        ReadRow{"WhitespaceAndCarriageReturn", {" \t{\"a\":1} \r\n"}, {R"({"a":1})"}},
        ReadRow{"UnterminatedLastLineNeverDelivered", {"{\"a\":1}\n{\"b\":2}"}, {R"({"a":1})"}},
        ReadRow{"InvalidUtf8Dropped", {"{\"a\":\"\xff\"}\n{\"b\":1}\n"}, {R"({"b":1})"}},
        ReadRow{"TwoObjectsOnOneLineDropped", {"{\"a\":1}{\"b\":2}\n"}, {}},
        ReadRow{"CyrillicKept", {"{\"text\":\"Привет\"}\n"}, {R"({"text":"Привет"})"}},
        ReadRow{"ByteByByte", {"{", "}", "\n", "{", "\"", "a", "\"", ":", "1", "}", "\n"}, {"{}", R"({"a":1})"}}),
    RowName{});

TEST(LineReadingLong, AVeryLongLineArrivesWhole) {
    const std::string text(3'000'000, 'x');
    std::string delivered;
    LineReader reader([&](Json message) { delivered = message["t"].get<std::string>(); });
    const std::string line = "{\"t\":\"" + text + "\"}\n";
    // The line is 3,000,009 bytes, so this makes 733 feeds; substr clamps the last one to 1,737
    // bytes, and only that one holds the line feed.
    for (size_t i = 0; i < line.size(); i += 4096) reader.feed(std::string_view(line).substr(i, 4096));
    EXPECT_EQ(delivered, text);
}

}  // namespace
