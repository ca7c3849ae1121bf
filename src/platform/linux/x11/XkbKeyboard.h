#pragma once
// The core keyboard as XKB describes it: its keymap read from the server, and word when the
// keymap or the modifier mapping changes (setxkbmap, a new keyboard, xmodmap).
#include <functional>
#include <memory>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "platform/linux/x11/XcbConnection.h"

namespace linuxlayer {

using XkbKeymapPtr = std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)>;

class XkbKeyboard {
public:
    explicit XkbKeyboard(XcbConnection& x);
    ~XkbKeyboard();
    XkbKeyboard(const XkbKeyboard&) = delete;
    XkbKeyboard& operator=(const XkbKeyboard&) = delete;

    bool usable() const { return device_ >= 0; }
    // Read anew on every call, so it is never stale; null without XKB.
    XkbKeymapPtr keymap();
    // Runs on the main thread after each change.
    void onChange(std::function<void()> handler);

private:
    void changed();

    XcbConnection& x_;
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context_;
    std::int32_t device_ = -1;
    std::vector<std::function<void()>> handlers_;
    XcbConnection::Subscription events_;
};

}  // namespace linuxlayer
