#pragma once
// The parent names keys by macOS virtual key code and modifiers by Carbon mask; these decode
// them into positions and modifiers, once, as the settings are read.
#include <cstdint>
#include <optional>

#include "platform/Keys.h"

// The key at the position of the parent's code on an ANSI keyboard; nothing for codes that name
// no key there.
std::optional<platform::Key> keyFromParent(std::uint32_t keyCode);
// The modifiers of the parent's mask; bits that name none are dropped.
platform::Modifiers modifiersFromParent(std::uint32_t mask);
