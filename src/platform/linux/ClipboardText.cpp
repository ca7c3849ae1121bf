#include "platform/linux/ClipboardText.h"

#include <utf8proc.h>

namespace linuxlayer {

std::string latin1(const std::string& utf8) {
    std::string out;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    auto remaining = static_cast<utf8proc_ssize_t>(utf8.size());
    while (remaining > 0) {
        utf8proc_int32_t codepoint = 0;
        const auto length = utf8proc_iterate(bytes, remaining, &codepoint);
        if (length <= 0) {
            out += '?';
            ++bytes;
            --remaining;
            continue;
        }
        out += codepoint < 256 ? static_cast<char>(codepoint) : '?';
        bytes += length;
        remaining -= length;
    }
    return out;
}

}  // namespace linuxlayer
