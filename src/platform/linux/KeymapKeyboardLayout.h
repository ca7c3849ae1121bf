#pragma once
#include <functional>
#include <memory>

#include <xkbcommon/xkbcommon.h>

#include "platform/KeyboardLayout.h"

namespace linuxlayer {

// Key labels from an xkb keymap: the symbol at the first shift level of the first layout group
// that can type the Latin alphabet, so that letter keys keep Latin names while, say, a Russian
// group is active.
class KeymapKeyboardLayout final : public platform::KeyboardLayout {
public:
    // The keymap, asked for at each label; null where none is known.
    using Keymap = std::function<std::shared_ptr<xkb_keymap>()>;

    explicit KeymapKeyboardLayout(Keymap keymap) : keymap_(std::move(keymap)) {}

    std::optional<std::string> latinLabel(platform::Key key) override;

private:
    Keymap keymap_;
};

}  // namespace linuxlayer
