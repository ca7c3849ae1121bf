#pragma once
// What a text written to the clipboard carries on every Linux desktop besides its UTF-8 bytes.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clipboard.h"

namespace linuxlayer {

// Asks clipboard managers not to keep dictated text in their history; served as "secret".
inline constexpr const char* kSecretHint = "x-kde-passwordManagerHint";

// The text in ISO Latin-1, as the X STRING type is defined; characters outside it become '?'.
std::string latin1(const std::string& utf8);

// What a Wayland clipboard of ours serves, type by type in order; the bytes are shared with the
// transfers still under way when the content changes.
using ServedContent = std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>;
// Our text in every type that programs ask text in, and the secret hint.
ServedContent servedText(const std::string& text);
// The items' representations as one item: the first of each type.
ServedContent servedItems(const std::vector<platform::ClipboardItem>& items);
// The bytes served in `type`; null when the content has no such type.
std::shared_ptr<const std::string> servedBytes(const ServedContent& content, const std::string& type);
// The content's types, in order.
std::vector<std::string> servedTypes(const ServedContent& content);
// A read of our own content, answered from memory as a read of somebody else's would be.
platform::ClipboardRead servedData(const ServedContent& content, const std::string& type);

}  // namespace linuxlayer
