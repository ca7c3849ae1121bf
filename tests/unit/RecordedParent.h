#pragma once
// The parent as a test sees it: every event the helper reported, in order, rendered by the
// protocol module into the line the parent would read, and kept here instead of sent.
#include <string>
#include <utility>
#include <vector>

#include "ParentProtocol.h"

class RecordedParent : public ParentProtocol {
public:
    RecordedParent() : ParentProtocol([this](std::string line) { sent_.push_back(std::move(line)); }) {}
    RecordedParent(const RecordedParent&) = delete;
    RecordedParent& operator=(const RecordedParent&) = delete;

    // Every line since the last call, as written.
    std::vector<std::string> lines() { return std::exchange(sent_, {}); }
    // Every event since the last call, parsed.
    std::vector<Json> events() {
        std::vector<Json> parsed;
        for (const auto& line : lines()) parsed.push_back(Json::parse(line));
        return parsed;
    }
    // The `type` of each event since the last call.
    std::vector<std::string> eventTypes() {
        std::vector<std::string> types;
        for (const auto& e : events()) types.push_back(e.value("type", ""));
        return types;
    }

private:
    std::vector<std::string> sent_;
};
