/*
 * Builds, through xkbcommon, what is needed to press Control+V or Control+Shift+V: the text of a
 * keymap, evdev key numbers and modifier masks. Both entry points compile a keymap, one from
 * layout names and one from ready text, and hand it to keysOf, which finds the keys and works out
 * the masks by simulated presses. A keymap that fails any of its checks gives no result.
 * pasteKeyEvents turns an accepted keymap into ordered presses and releases.
 */
#include "platform/linux/wayland/PasteKeymap.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>

#include <xkbcommon/xkbcommon.h>

#include "platform/linux/XkbKeys.h"

namespace linuxlayer {

namespace {

// xkbcommon's key codes are evdev's plus 8, as X11 numbers keys.
constexpr std::uint32_t kEvdevOffset = 8;

using Context = std::unique_ptr<xkb_context, decltype(&xkb_context_unref)>;
using Keymap = std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)>;
using State = std::unique_ptr<xkb_state, decltype(&xkb_state_unref)>;

// The modifiers the keymap sets while these keys are held, as the compositor will work them out.
std::uint32_t modifiersWhileHeld(xkb_keymap* keymap, std::initializer_list<xkb_keycode_t> keys) {
    // A fresh state has nothing held, so the mask comes from these keys alone. The 0 returned on
    // failure has no Control bit, which makes keysOf refuse the keymap.
    const State state(xkb_state_new(keymap), &xkb_state_unref);
    if (!state) return 0;
    for (const auto key : keys) xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
    return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
}

// The first key that types "v" unshifted in any of the keymap's layouts, the first layout first.
xkb_keycode_t keyTypingVInAnyLayout(xkb_keymap* keymap) {
    // Layouts are the outer loop, so a "v" on a high key of the first layout wins over one on a
    // low key of the second.
    for (xkb_layout_index_t layout = 0; layout < xkb_keymap_num_layouts(keymap); ++layout) {
        for (auto key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &symbols);
            for (int i = 0; i < count; ++i) {
                if (symbols[i] == XKB_KEY_v) return key;
            }
        }
    }
    // Zero means not found; keysOf tests for it.
    return 0;
}

std::optional<PasteKeymap> keysOf(const Keymap& keymap, bool vInAnyLayout) {
    if (!keymap) return std::nullopt;
    const auto control = keyWithEither(keymap.get(), XKB_KEY_Control_L, XKB_KEY_Control_R);
    const auto shift = keyWithEither(keymap.get(), XKB_KEY_Shift_L, XKB_KEY_Shift_R);
    const auto v = vInAnyLayout ? keyTypingVInAnyLayout(keymap.get()) : keyWithSymbol(keymap.get(), XKB_KEY_v);
    if (!control || !shift || !v) return std::nullopt;
    const auto controlIndex = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_CTRL);
    const auto shiftIndex = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_SHIFT);
    PasteKeymap paste;
    // Each mask has one bit per modifier index: with Control at index 2, a working Control key
    // gives 4, and 4 >> 2 & 1 is 1.
    paste.controlMask = modifiersWhileHeld(keymap.get(), {control});
    paste.controlShiftMask = modifiersWhileHeld(keymap.get(), {control, shift});
    // A keymap whose Control key is not bound to the Control modifier is the trouble avoided here.
    if (controlIndex == XKB_MOD_INVALID || shiftIndex == XKB_MOD_INVALID || !(paste.controlMask >> controlIndex & 1u) ||
        !(paste.controlShiftMask >> shiftIndex & 1u)) {
        return std::nullopt;
    }
    // xkbcommon allocates this string with malloc and leaves it to the caller, hence free as the
    // deleter.
    const std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    if (!text) return std::nullopt;
    paste.text = text.get();
    // For example, xkbcommon's code 55 becomes evdev's 47.
    paste.control = control - kEvdevOffset;
    paste.shift = shift - kEvdevOffset;
    paste.v = v - kEvdevOffset;
    return paste;
}

std::optional<PasteKeymap> compiled(xkb_context* context, const char* layout, const char* variant) {
    const xkb_rule_names names{nullptr, nullptr, layout, variant, nullptr};
    return keysOf(Keymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS), &xkb_keymap_unref),
                  false);
}

// The pointer borrows from the string, which must outlive its use.
const char* orNull(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

}  // namespace

std::optional<PasteKeymap> pasteKeymap(const std::string& layout, const std::string& variant) {
    const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
    if (!context) return std::nullopt;
    if (auto keymap = compiled(context.get(), orNull(layout), orNull(variant))) {
        return keymap;
    }
    // Reached also when the named layout compiles but keysOf turns it down.
    return compiled(context.get(), "us", nullptr);
}

std::optional<PasteKeymap> pasteKeymapOf(const std::string& text) {
    const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
    if (!context) return std::nullopt;
    return keysOf(Keymap(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS),
                         &xkb_keymap_unref),
                  true);
}

// With masks 4 for Control and 5 for both, the shifted sequence carries 4, 5, none, none, 4, 0.
// The key "v" changes no modifier, so its events carry none.
std::vector<PasteKeyEvent> pasteKeyEvents(const PasteKeymap& keymap, bool shifted) {
    std::vector<PasteKeyEvent> events{{keymap.control, true, keymap.controlMask}};
    if (shifted) events.push_back({keymap.shift, true, keymap.controlShiftMask});
    events.push_back({keymap.v, true, std::nullopt});
    events.push_back({keymap.v, false, std::nullopt});
    if (shifted) events.push_back({keymap.shift, false, keymap.controlMask});
    events.push_back({keymap.control, false, 0});
    return events;
}

}  // namespace linuxlayer
