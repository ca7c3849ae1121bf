#pragma once
// The wire side of the parent's commands: each line becomes one typed command, or none when the
// line says nothing the helper acts on. The only place that knows the commands' names and members;
// ParentProtocol is its counterpart for the events.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Config.h"
#include "Tray.h"

namespace command {

// The whole settings record; all defaults when the parent's record does not decode.
struct Configure {
    Config config;
};
struct Status {
    std::string state;
};
struct Result {
    std::string text;
};
// The parent's words for the failure, when it gave any.
struct Error {
    std::optional<std::string> message;
};
struct Toggle {};
struct SuspendHotkeys {};
struct Permissions {};
struct ListDevices {};
struct RequestAccessibility {};
// Objects only, empty texts skipped, id 0 by default.
struct Recent {
    std::vector<RecentItem> items;
};
struct Quit {};

}  // namespace command

using ParentCommand = std::variant<command::Configure, command::Status, command::Result, command::Error,
                                   command::Toggle, command::SuspendHotkeys, command::Permissions, command::ListDevices,
                                   command::RequestAccessibility, command::Recent, command::Quit>;

// The command on one line of the parent's, without its line feed. Nothing for a line that is not a
// JSON object, or whose `type` names no command; members of the wrong kind take their defaults.
std::optional<ParentCommand> parentCommand(std::string_view line);

// The settings record of a `config` command. All or nothing: any member of the wrong kind fails it.
std::optional<Config> decodeSettings(const nlohmann::json& record);
// A hotkey of the record: both members present, each an integer in the unsigned 32-bit range.
std::optional<HotkeySpec> decodeHotkey(const nlohmann::json& value);
