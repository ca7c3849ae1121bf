// The hotkey decoder and the title never crash; a decoded spec keeps exactly the integers sent.
#include <cstddef>
#include <cstdint>

#include "ParentCommands.h"
#include "platform/sim/SimKeyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return 0;
    const auto spec = decodeHotkey(value);
    if (!spec) return 0;
    if (static_cast<double>(spec->parentKeyCode) != value["keyCode"].get<double>()) __builtin_trap();
    static sim::SimKeyboard keyboard = [] {
        sim::SimKeyboard k;
        k.groups = {sim::russianLayout(), sim::germanLayout()};
        return k;
    }();
    if (spec->display(keyboard).empty()) __builtin_trap();
    return 0;
}
