// The settings decoder never crashes and always gives a whole record.
#include <cstddef>
#include <cstdint>

#include "Config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return 0;
    const Config config = Config::fromCommand(nlohmann::json{{"type", "config"}, {"config", value}});
    if (const auto decoded = Config::decode(value)) {
        if (!(*decoded == config)) __builtin_trap();
    } else if (!(config == Config{})) {
        __builtin_trap();  // a record that fails must give every default
    }
    return 0;
}
