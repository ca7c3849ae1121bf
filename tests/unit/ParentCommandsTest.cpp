/*
 * Feeds lines of text to `parentCommand` and checks what comes back, in two tables. The first
 * flattens the optional variant into a short string through `described`, so one column of expected
 * text covers rejected lines, the chosen alternative and its payload. The second splices a JSON
 * fragment into a `recent` line and compares the decoded items themselves, since the string form
 * carries just their number. No state passes from one row to the next.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include "ParentCommands.h"

namespace {

// What a line decodes to, told apart by the command's type and its members.
std::string described(const std::optional<ParentCommand>& command) {
    if (!command) return "none";
    // The lambda is instantiated once per alternative, and `if constexpr` discards the branches
    // whose members that alternative lacks. An alternative added to the variant needs a branch
    // here, or its instance ends with no string to return.
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            // A config is reduced to whether it equals a default-constructed one, so the
            // `"sounds":false` row shows that decoding changed something, not which member.
            if constexpr (std::is_same_v<C, command::Configure>) return c.config == Config{} ? "config{}" : "config";
            if constexpr (std::is_same_v<C, command::Status>) return "status:" + c.state;
            if constexpr (std::is_same_v<C, command::Result>) return "result:" + c.text;
            // The placeholder keeps an absent message apart from an empty one, which would read
            // `error:`.
            if constexpr (std::is_same_v<C, command::Error>) return "error:" + c.message.value_or("<none>");
            if constexpr (std::is_same_v<C, command::Toggle>) return "toggle";
            if constexpr (std::is_same_v<C, command::SuspendHotkeys>) return "suspend_hotkeys";
            if constexpr (std::is_same_v<C, command::Permissions>) return "permissions";
            if constexpr (std::is_same_v<C, command::ListDevices>) return "list_devices";
            if constexpr (std::is_same_v<C, command::RequestAccessibility>) return "request_accessibility";
            if constexpr (std::is_same_v<C, command::Recent>) return "recent:" + std::to_string(c.items.size());
            if constexpr (std::is_same_v<C, command::Quit>) return "quit";
        },
        *command);
}

struct LineRow {
    const char* name;
    // Taken as a C string, so a row cannot hold a NUL byte inside its line.
    const char* line;
    const char* command;
};

class LineDecode : public testing::TestWithParam<LineRow> {};

TEST_P(LineDecode, GivesTheCommandOrNone) {
    EXPECT_EQ(described(parentCommand(GetParam().line)), GetParam().command) << GetParam().line;
}

// An unusable `type` rejects the line, an unusable member does not: `{"type":7}` gives `none`,
// while `"state":1` still gives a status with an empty state. Row names become gtest names, so
// they must be unique in the table and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, LineDecode,
    testing::Values(
        // Strict JSON, objects only.
        LineRow{"NotJson", "{broken", "none"}, LineRow{"Array", R"(["toggle"])", "none"},
        LineRow{"String", R"("toggle")", "none"}, LineRow{"Number", "42", "none"}, LineRow{"True", "true", "none"},
        LineRow{"Null", "null", "none"}, LineRow{"WhitespaceOnly", " \r", "none"},
        LineRow{"InvalidUtf8", "{\"type\":\"result\",\"text\":\"\xff\"}", "none"},
        LineRow{"TwoObjectsOnOneLine", R"({"type":"toggle"}{"type":"quit"})", "none"},
        LineRow{"WhitespaceAndCarriageReturn", " \t{\"type\":\"toggle\"} \r", "toggle"},
        // The type, compared exactly.
        LineRow{"NoType", "{}", "none"}, LineRow{"TypeNotAString", R"({"type":7})", "none"},
        LineRow{"TypeInCapitals", R"({"type":"Permissions"})", "none"},
        LineRow{"TypeWithASpace", R"({"type":"permissions "})", "none"},
        LineRow{"UnknownType", R"({"type":"unknown"})", "none"},
        LineRow{"ExtraMembersIgnored", R"({"type":"permissions","extra":1})", "permissions"},
        // Members of the wrong kind take their defaults.
        LineRow{"Status", R"({"type":"status","state":"transcribing"})", "status:transcribing"},
        LineRow{"StatusOfTheWrongKind", R"({"type":"status","state":1})", "status:"},
        LineRow{"ResultCyrillic", R"({"type":"result","text":"Привет"})", "result:Привет"},
        LineRow{"ResultWithoutText", R"({"type":"result"})", "result:"},
        LineRow{"Error", R"({"type":"error","message":"сбой"})", "error:сбой"},
        LineRow{"ErrorWithoutWords", R"({"type":"error","message":null})", "error:<none>"},
        LineRow{"ConfigWithoutRecord", R"({"type":"config"})", "config{}"},
        LineRow{"Config", R"({"type":"config","config":{"sounds":false}})", "config"},
        LineRow{"Toggle", R"({"type":"toggle"})", "toggle"},
        LineRow{"SuspendHotkeys", R"({"type":"suspend_hotkeys"})", "suspend_hotkeys"},
        LineRow{"ListDevices", R"({"type":"list_devices"})", "list_devices"},
        LineRow{"RequestAccessibility", R"({"type":"request_accessibility"})", "request_accessibility"},
        LineRow{"Quit", R"({"type":"quit"})", "quit"}),
    RowName{});

struct RecentRow {
    const char* name;
    // Raw JSON, spliced in unquoted, so a row can also give something other than an array.
    const char* items;  // the `items` member, or nothing
    std::vector<RecentItem> expected;
};

class RecentList : public testing::TestWithParam<RecentRow> {};

TEST_P(RecentList, KeepsTextsInOrder) {
    std::string line = R"({"type":"recent")";
    if (*GetParam().items != '\0') line += std::string(R"(,"items":)") + GetParam().items;
    line += "}";
    const auto command = parentCommand(line);
    // Tests the optional before looking into it, and stops the test on failure, because the next
    // line dereferences it.
    ASSERT_TRUE(command && std::holds_alternative<command::Recent>(*command)) << line;
    EXPECT_EQ(std::get<command::Recent>(*command).items, GetParam().expected);
}

// One element that is not an object empties the whole list, but an object whose text is missing,
// empty or not a string is skipped alone. An id that is not an integer becomes 0 and its item
// stays: `"7"` and 1.5 both give 0, while -3 is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, RecentList,
    testing::Values(
        RecentRow{"NoItems", "", {}}, RecentRow{"NotAnArray", R"({"id":1,"text":"a"})", {}},
        RecentRow{"NotAllObjects", R"([{"id":1,"text":"a"},"b"])", {}},
        RecentRow{"EmptyTextsSkipped",
                  R"([{"id":1,"text":""},{"id":2,"text":"два"},{"id":3},{"id":4,"text":5},{"id":5,"text":"пять"}])",
                  {{2, "два"}, {5, "пять"}}},
        RecentRow{"IdDefaultsToZero",
                  R"([{"text":"a"},{"id":"7","text":"b"},{"id":1.5,"text":"c"},{"id":-3,"text":"d"}])",
                  {{0, "a"}, {0, "b"}, {0, "c"}, {-3, "d"}}},
        RecentRow{"AllEmptyEmptiesTheList", R"([{"id":1,"text":""}])", {}}),
    RowName{});

}  // namespace
