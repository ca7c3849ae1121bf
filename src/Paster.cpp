#include "Paster.h"

namespace Paster {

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
