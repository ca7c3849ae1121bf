#pragma once
// The clipboard commands of the test drivers, on whichever clipboard port the driver was given:
// a snapshot of every type (sizes and digests, the bytes kept for a restore), the types offered, one
// type's data, the restore, our text, a set of files as another program's content, the change count,
// and a wait for the fetch receipt whose answer comes later as a line with the command's id.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

#include "platform/Clipboard.h"

class ClipboardCommands {
public:
    explicit ClipboardCommands(platform::Clipboard& clipboard) : clipboard_(clipboard) {}

    // The answer, or nothing when `name` is no clipboard command.
    std::optional<nlohmann::json> run(const std::string& name, const nlohmann::json& command) {
        if (name == "snapshot") return snapshot(command);
        if (name == "data") return data(command.value("type", ""));
        if (name == "restore") {
            clipboard_.write(saved_);
            return nlohmann::json{{"ok", true}};
        }
        if (name == "write_text") {
            clipboard_.writeText(command.value("text", ""));
            return nlohmann::json{{"count", clipboard_.changeCount()}};
        }
        if (name == "write_files") return writeFiles(command.value("files", nlohmann::json::array()));
        if (name == "types") {
            const auto types = clipboard_.itemTypes();
            return nlohmann::json{{"types", types.empty() ? nlohmann::json::array() : nlohmann::json(types[0])}};
        }
        if (name == "count") return nlohmann::json{{"count", clipboard_.changeCount()}};
        if (name == "await_fetch") {
            const auto id = command.value("id", 0);
            clipboard_.whenTextFetched(std::chrono::milliseconds(command.value("limit_ms", 0)), [id](bool fetched) {
                std::cout << nlohmann::json{{"id", id}, {"fetched", fetched}}.dump() << std::endl;
            });
            return nlohmann::json{{"ok", true}};
        }
        return std::nullopt;
    }

private:
    static std::string sha256(const std::string& bytes) {
        return QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())),
                                        QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    }

    // Each read within "limit_bytes" and "limit_ms" where given; "cut" names the types a limit cut.
    nlohmann::json snapshot(const nlohmann::json& command) {
        platform::ClipboardReadLimit limit;
        if (command.contains("limit_bytes")) limit.bytes = command.at("limit_bytes").get<std::size_t>();
        saved_.clear();
        nlohmann::json items = nlohmann::json::array();
        nlohmann::json cut = nlohmann::json::object();
        const auto types = clipboard_.itemTypes();
        for (std::size_t i = 0; i < types.size(); ++i) {
            platform::ClipboardItem item;
            nlohmann::json pairs = nlohmann::json::array();
            for (const auto& type : types[i]) {
                if (command.contains("limit_ms")) {
                    limit.deadline =
                        platform::Clock::now() + std::chrono::milliseconds(command.at("limit_ms").get<int>());
                }
                const auto read = clipboard_.data(i, type, limit);
                if (!read && read.reason() != platform::ClipboardReadRefusal::unreadable) {
                    cut[type] = read.reason() == platform::ClipboardReadRefusal::tooLarge ? "bytes" : "time";
                }
                if (!read) continue;
                const auto& data = read.value();
                item.push_back({type, data});
                pairs.push_back(
                    {{"type", type}, {"tag", data.tag}, {"size", data.bytes.size()}, {"sha256", sha256(data.bytes)}});
            }
            if (!item.empty()) saved_.push_back(std::move(item));
            if (!pairs.empty()) items.push_back(pairs);
        }
        return {{"items", items},
                {"offered", types.empty() ? nlohmann::json::array() : nlohmann::json(types[0])},
                {"cut", cut}};
    }

    nlohmann::json data(const std::string& type) {
        const auto types = clipboard_.itemTypes();
        if (types.empty()) return {{"data", nullptr}};
        const auto value = clipboard_.data(0, type, {});
        if (!value) return {{"data", nullptr}};
        return {{"data", value.value().bytes}, {"tag", value.value().tag}};
    }

    // [[type, path], ...]: one item with each file's bytes as that type, in that order.
    nlohmann::json writeFiles(const nlohmann::json& files) {
        platform::ClipboardItem item;
        for (const auto& file : files) {
            std::ifstream in(file.at(1).get<std::string>(), std::ios::binary);
            item.push_back({file.at(0).get<std::string>(), {std::string(std::istreambuf_iterator<char>(in), {}), {}}});
        }
        clipboard_.write({item});
        return {{"count", clipboard_.changeCount()}};
    }

    platform::Clipboard& clipboard_;
    std::vector<platform::ClipboardItem> saved_;
};
