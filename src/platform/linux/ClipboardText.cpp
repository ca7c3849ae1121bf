#include "platform/linux/ClipboardText.h"

#include <utf8proc.h>

#include <algorithm>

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
        // Latin-1 bytes equal the first 256 code points: é (C3 A9, U+00E9) becomes the byte E9,
        // while € (U+20AC) becomes a single '?'.
        out += codepoint < 256 ? static_cast<char>(codepoint) : '?';
        bytes += length;
        remaining -= length;
    }
    return out;
}

ServedContent servedText(const std::string& text) {
    const auto utf8 = std::make_shared<const std::string>(text);
    return {{"text/plain;charset=utf-8", utf8},
            {"text/plain", utf8},
            {"UTF8_STRING", utf8},
            {"TEXT", utf8},
            // An X program under Xwayland that asks for STRING may get this type (compositors pass
            // the name through), and X defines STRING as Latin-1.
            {"STRING", std::make_shared<const std::string>(latin1(text))},
            {kSecretHint, std::make_shared<const std::string>("secret")}};
}

ServedContent servedItems(const std::vector<platform::ClipboardItem>& items) {
    ServedContent content;
    for (const auto& item : items) {
        for (const auto& representation : item) {
            if (!servedBytes(content, representation.type)) {
                content.emplace_back(representation.type,
                                     std::make_shared<const std::string>(representation.data.bytes));
            }
        }
    }
    return content;
}

std::shared_ptr<const std::string> servedBytes(const ServedContent& content, const std::string& type) {
    const auto found =
        std::find_if(content.begin(), content.end(), [&](const auto& served) { return served.first == type; });
    return found == content.end() ? nullptr : found->second;
}

std::vector<std::string> servedTypes(const ServedContent& content) {
    std::vector<std::string> types;
    for (const auto& served : content) types.push_back(served.first);
    return types;
}

platform::ClipboardRead servedData(const ServedContent& content, const std::string& type) {
    const auto bytes = servedBytes(content, type);
    if (!bytes) return platform::failure(platform::ClipboardReadRefusal::unreadable);
    return platform::ClipboardData{*bytes, {}};
}

}  // namespace linuxlayer
