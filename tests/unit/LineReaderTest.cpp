/*
 * Feeds a reader pieces of a byte stream and compares the lines it hands to its callback. A
 * newline ends a line wherever the pieces are cut, blank lines are skipped, and other bytes pass
 * through unchanged.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include "LineReader.h"

namespace {

struct ReadRow {
    const char* name;
    // Cuts need not match lines: a piece may hold two lines, part of one or just the newline.
    std::vector<std::string> chunks;  // as the reads deliver them
    std::vector<std::string> delivered;
};

class LineReading : public testing::TestWithParam<ReadRow> {};

TEST_P(LineReading, DeliversEachLineOnceInOrder) {
    const auto& row = GetParam();
    std::vector<std::string> got;
    LineReader reader([&](std::string line) { got.push_back(std::move(line)); });
    for (const auto& chunk : row.chunks) reader.feed(chunk);
    EXPECT_EQ(got, row.delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineReading,
    testing::Values(
        ReadRow{"TwoInOneRead", {"{\"a\":1}\n{\"b\":2}\n"}, {R"({"a":1})", R"({"b":2})"}},
        ReadRow{"SplitAcrossReads", {"{\"ty", "pe\":", "\"x\"}", "\n"}, {R"({"type":"x"})"}},
        ReadRow{"BlankLines", {"\n\n{}\n\n"}, {"{}"}},
        ReadRow{"WhitespaceAndCarriageReturnKept", {" \t{\"a\":1} \r\n"}, {" \t{\"a\":1} \r"}},
        ReadRow{"UnterminatedLastLineNeverDelivered", {"{\"a\":1}\n{\"b\":2}"}, {R"({"a":1})"}},
        ReadRow{"BytesAsTheyCame", {"{\"a\":\"\xff\"}\n"}, {"{\"a\":\"\xff\"}"}},
        ReadRow{"ByteByByte", {"{", "}", "\n", "{", "\"", "a", "\"", ":", "1", "}", "\n"}, {"{}", R"({"a":1})"}}),
    RowName{});

TEST(LineReadingLong, AVeryLongLineArrivesWhole) {
    const std::string line = "{\"t\":\"" + std::string(3'000'000, 'x') + "\"}";
    std::string delivered;
    LineReader reader([&](std::string got) { delivered = std::move(got); });
    const std::string bytes = line + "\n";
    // The line and its newline make 3,000,009 bytes, so 733 pieces are fed. The last has 1,737
    // bytes, since substr stops at the end.
    for (size_t i = 0; i < bytes.size(); i += 4096) reader.feed(std::string_view(bytes).substr(i, 4096));
    EXPECT_EQ(delivered, line);
}

}  // namespace
