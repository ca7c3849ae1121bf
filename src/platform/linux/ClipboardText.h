#pragma once
// What a text written to the clipboard carries on every Linux desktop besides its UTF-8 bytes.
#include <string>

namespace linuxlayer {

// Asks clipboard managers not to keep dictated text in their history; served as "secret".
inline constexpr const char* kSecretHint = "x-kde-passwordManagerHint";

// The text in ISO Latin-1, as the X STRING type is defined; characters outside it become '?'.
std::string latin1(const std::string& utf8);

}  // namespace linuxlayer
