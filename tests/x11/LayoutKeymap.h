#pragma once
// A keymap compiled from layout names, as a desktop with these layouts has it.
#include <memory>

#include <xkbcommon/xkbcommon.h>

inline std::shared_ptr<xkb_keymap> layoutKeymap(const char* layouts) {
    const std::unique_ptr<xkb_context, void (*)(xkb_context*)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                       xkb_context_unref);
    const xkb_rule_names names{"evdev", "pc105", layouts, "", ""};
    return {xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS), xkb_keymap_unref};
}
