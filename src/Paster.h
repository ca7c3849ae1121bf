#pragma once
// Pasting the way a user would: save the clipboard, press the paste shortcut, give the
// clipboard back. Main thread; nothing here fails or reports.
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/KeySynth.h"

namespace Paster {

// Items in order, each with every readable representation in order.
using ClipboardSnapshot = std::vector<platform::ClipboardItem>;

// The text as a text field can hold it: without NUL, which would cut it short, and the other
// control characters; line breaks and tabs stay.
std::string pasteableText(const std::string& text);

// An item of which no type can be read is left out.
ClipboardSnapshot snapshotClipboard(platform::Clipboard& clipboard);
void sendCmdV(platform::KeySynth& keys);
// Replaces the clipboard with exactly the saved items; an empty snapshot leaves it empty.
void restoreClipboard(platform::Clipboard& clipboard, const ClipboardSnapshot& saved);

}  // namespace Paster
