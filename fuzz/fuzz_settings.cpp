// The settings decoder never crashes and always gives a whole record.
#include <cstddef>
#include <cstdint>

#include "ParentCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return 0;
    const auto command = parentCommand(nlohmann::json{{"type", "config"}, {"config", value}}.dump());
    if (!command || !std::holds_alternative<command::Configure>(*command)) __builtin_trap();
    const Config& config = std::get<command::Configure>(*command).config;
    if (const auto decoded = decodeSettings(value)) {
        if (!(*decoded == config)) __builtin_trap();
    } else if (!(config == Config{})) {
        __builtin_trap();  // a record that fails must give every default
    }
    return 0;
}
