#pragma once
// Key labels from the user's keyboard layouts.
#include <optional>
#include <string>

#include "platform/Keys.h"

namespace platform {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The characters (UTF-8) that the key types without modifiers in the current Latin-capable
    // layout, so letter keys keep Latin names while a Cyrillic layout is active. Nothing when
    // there is no such layout or the key types nothing. Not upper-cased.
    virtual std::optional<std::string> latinLabel(Key key) = 0;
};

}  // namespace platform
