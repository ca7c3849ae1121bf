#pragma once
#include "platform/KeyboardLayout.h"
#include "platform/linux/x11/XkbKeyboard.h"

namespace linuxlayer {

// Key labels from the server's keymap: the symbol at the first shift level of the first layout
// group that can type the Latin alphabet, so that letter keys keep Latin names while, say, a
// Russian group is active.
class XkbKeyboardLayout final : public platform::KeyboardLayout {
public:
    explicit XkbKeyboardLayout(XkbKeyboard& keyboard) : keyboard_(keyboard) {}

    std::optional<std::string> latinLabel(platform::Key key) override;

private:
    XkbKeyboard& keyboard_;
};

}  // namespace linuxlayer
