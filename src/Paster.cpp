#include "Paster.h"

#include <utf8proc.h>

namespace Paster {

std::string pasteableText(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    for (utf8proc_ssize_t pos = 0; pos < size;) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + pos, size - pos, &cp);
        if (length <= 0) {  // not UTF-8: no field would show it either
            ++pos;
            continue;
        }
        const bool lineBreakOrTab = cp == '\n' || cp == '\r' || cp == '\t';
        if (lineBreakOrTab || utf8proc_category(cp) != UTF8PROC_CATEGORY_CC) {
            kept.append(text, static_cast<size_t>(pos), static_cast<size_t>(length));
        }
        pos += length;
    }
    return kept;
}

ClipboardSnapshot snapshotClipboard(platform::Clipboard& clipboard) {
    ClipboardSnapshot snapshot;
    const auto items = clipboard.itemTypes();
    for (std::size_t index = 0; index < items.size(); ++index) {
        platform::ClipboardItem saved;
        for (const auto& type : items[index]) {
            if (auto data = clipboard.data(index, type)) saved.push_back({type, std::move(*data)});
        }
        if (!saved.empty()) snapshot.push_back(std::move(saved));
    }
    return snapshot;
}

void sendCmdV(platform::KeySynth& keys) { keys.sendPaste(); }

void restoreClipboard(platform::Clipboard& clipboard, const ClipboardSnapshot& saved) { clipboard.write(saved); }

}  // namespace Paster
