// The reasons a parent can be told for a text that was not pasted are exactly those its reference
// lists, in the table of `inserted` and in that event's schema.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "NotPastedReason.h"

namespace {

using Reasons = std::set<std::string>;

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Reasons sentByTheHelper() {
    Reasons reasons;
    for (int i = 0; i < static_cast<int>(NotPastedReason::count); ++i) {
        reasons.emplace(reasonText(static_cast<NotPastedReason>(i)));
    }
    return reasons;
}

// The first column of the table in the reference's section on `inserted`.
Reasons listedInTheReference() {
    const std::string text = fileText(DICTATION_DOCS_DIR "/protocol.md");
    const auto start = text.find("### `inserted`");
    if (start == std::string::npos) return {};
    const auto end = text.find("\n### ", start + 1);
    const std::string section = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    Reasons reasons;
    const std::regex row(R"row(\n\| "([^"]+)" \|)row");
    for (std::sregex_iterator it(section.begin(), section.end(), row), last; it != last; ++it) {
        reasons.insert((*it)[1].str());
    }
    return reasons;
}

// The enumeration of `reason` in the schema's shape for a text that was not pasted.
Reasons listedInTheSchema() {
    const auto schema =
        nlohmann::json::parse(fileText(DICTATION_DOCS_DIR "/schema/events/inserted.json"), nullptr, false);
    Reasons reasons;
    if (!schema.is_object() || !schema.contains("oneOf")) return reasons;
    for (const auto& shape : schema["oneOf"]) {
        const auto& properties = shape.value("properties", nlohmann::json::object());
        if (properties.value("ok", nlohmann::json::object()).value("const", true)) continue;
        const auto& reason = properties.value("reason", nlohmann::json::object());
        for (const auto& allowed : reason.value("enum", nlohmann::json::array())) {
            reasons.insert(allowed.get<std::string>());
        }
    }
    return reasons;
}

// Each reason named in words, which a failure prints as they are.
void expectTheHelpersReasons(const Reasons& listed, const char* where) {
    const Reasons sent = sentByTheHelper();
    for (const auto& reason : sent) {
        if (!listed.count(reason)) ADD_FAILURE() << where << " does not list \"" << reason << "\"";
    }
    for (const auto& reason : listed) {
        if (!sent.count(reason)) ADD_FAILURE() << where << " lists \"" << reason << "\", which the helper never sends";
    }
}

TEST(NotPastedReason, EachHasWordsOfItsOwn) {
    EXPECT_EQ(sentByTheHelper().size(), static_cast<std::size_t>(NotPastedReason::count));
    EXPECT_EQ(sentByTheHelper().count(""), 0u);
}

TEST(NotPastedReason, TheReferenceTableListsEveryReasonAndNoOther) {
    expectTheHelpersReasons(listedInTheReference(), "docs/protocol.md, on `inserted`,");
}

TEST(NotPastedReason, TheSchemaAllowsEveryReasonAndNoOther) {
    expectTheHelpersReasons(listedInTheSchema(), "docs/schema/events/inserted.json");
}

}  // namespace
