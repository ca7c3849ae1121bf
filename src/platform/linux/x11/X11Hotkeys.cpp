#include "platform/linux/x11/X11Hotkeys.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/linux/x11/XcbXkb.h"

#include "Log.h"
#include "platform/linux/x11/XKeycodes.h"

namespace linuxlayer {

namespace {

using platform::HotkeyRefusal;
using platform::Modifier;

constexpr std::uint8_t kBadAccess = 10;
constexpr std::uint16_t kModifierBits = 0xff;  // the state's other bits are mouse buttons

// The X modifiers that desktops map Alt and Super to.
constexpr std::pair<Modifier, std::uint16_t> kModifiers[] = {
    {Modifier::control, XCB_MOD_MASK_CONTROL},
    {Modifier::alt, XCB_MOD_MASK_1},
    {Modifier::shift, XCB_MOD_MASK_SHIFT},
    {Modifier::super, XCB_MOD_MASK_4},
};

std::uint16_t xModifiers(platform::Modifiers modifiers) {
    std::uint16_t mask = 0;
    for (const auto& [modifier, x] : kModifiers) {
        if (modifiers.has(modifier)) mask |= x;
    }
    return mask;
}

bool keyTypes(xkb_keymap* keymap, xkb_keycode_t key, xkb_keysym_t wanted) {
    for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts_for_key(keymap, key); ++group) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, group, 0, &symbols);
        if (std::find(symbols, symbols + std::max(count, 0), wanted) != symbols + std::max(count, 0)) return true;
    }
    return false;
}

// The modifier that a key typing `lock` is mapped to, 0 when none.
std::uint16_t modifierOf(xkb_keymap* keymap, const xcb_get_modifier_mapping_reply_t& mapping, xkb_keysym_t lock) {
    const auto* keys = xcb_get_modifier_mapping_keycodes(&mapping);
    const int perModifier = mapping.keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const auto key = keys[modifier * perModifier + i];
            if (key != 0 && keyTypes(keymap, key, lock)) return static_cast<std::uint16_t>(1u << modifier);
        }
    }
    return 0;
}

}  // namespace

X11Hotkeys::X11Hotkeys(XcbConnection& x, XkbKeyboard& keyboard) : x_(x), keyboard_(keyboard) {
    if (!x.usable()) return;
    // Held keys repeat as presses alone, without the releases in between, so a held combination
    // is one press.
    if (keyboard.usable()) {
        xcb_discard_reply(x.connection(),
                          xcb_xkb_per_client_flags(x.connection(), XCB_XKB_ID_USE_CORE_KBD,
                                                   XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                   XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                              .sequence);
    }
    keys_ = x.subscribe({XCB_KEY_PRESS, XCB_KEY_RELEASE}, [this](const xcb_generic_event_t& e) { keyEvent(e); });
    keyboard.onChange([this] { keymapChanged(); });
}

X11Hotkeys::~X11Hotkeys() {
    for (const auto& [ref, grab] : grabs_) ungrab(grab);
    xcb_flush(x_.connection());
}

std::vector<std::uint16_t> X11Hotkeys::lockVariants(std::uint16_t modifiers) {
    std::uint16_t numLock = 0;
    std::uint16_t scrollLock = 0;
    if (const auto keymap = keyboard_.keymap()) {
        auto* c = x_.connection();
        const XcbOwned<xcb_get_modifier_mapping_reply_t> mapping(
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
        if (mapping) {
            numLock = modifierOf(keymap.get(), *mapping, XKB_KEY_Num_Lock);
            scrollLock = modifierOf(keymap.get(), *mapping, XKB_KEY_Scroll_Lock);
        }
    }
    // A lock on a modifier of the combination itself cannot be ignored.
    std::vector<std::uint16_t> locks;
    for (const std::uint16_t lock : {std::uint16_t{XCB_MOD_MASK_LOCK}, numLock, scrollLock}) {
        if (lock != 0 && !(lock & modifiers)) locks.push_back(lock);
    }
    std::vector<std::uint16_t> variants;
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
        std::uint16_t mask = 0;
        for (std::size_t i = 0; i < locks.size(); ++i) {
            if (subset & (1u << i)) mask |= locks[i];
        }
        if (std::find(variants.begin(), variants.end(), mask) == variants.end()) variants.push_back(mask);
    }
    return variants;
}

std::optional<std::uint8_t> X11Hotkeys::grab(xcb_keycode_t key, std::uint16_t modifiers,
                                             const std::vector<std::uint16_t>& variants) {
    auto* c = x_.connection();
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(variants.size());
    for (const auto variant : variants) {
        cookies.push_back(xcb_grab_key_checked(c, 1, x_.root(), static_cast<std::uint16_t>(modifiers | variant), key,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::optional<std::uint8_t> refusal;
    for (const auto cookie : cookies) {
        const XcbOwned<xcb_generic_error_t> error(xcb_request_check(c, cookie));
        // One variant held by another client makes the whole combination taken.
        if (error && (!refusal || error->error_code == kBadAccess)) refusal = error->error_code;
    }
    if (refusal) ungrab(Grab{0, key, modifiers, variants});
    return refusal;
}

void X11Hotkeys::ungrab(const Grab& grab) {
    // Ungrabbing touches only our own grabs, so variants that were refused are safe to name.
    for (const auto variant : grab.variants) {
        xcb_ungrab_key(x_.connection(), grab.key, x_.root(), static_cast<std::uint16_t>(grab.modifiers | variant));
    }
    held_.erase(grab.key);
}

platform::Result<platform::HotkeyRef, HotkeyRefusal> X11Hotkeys::registerHotkey(std::uint32_t id, platform::Key key,
                                                                                platform::Modifiers modifiers) {
    if (!x_.usable())
        return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::failed, platform::HotkeyStatus::gone});
    const auto keycode = xKeycode(key);
    const auto mask = xModifiers(modifiers);
    // The server would let us grab the same combination twice, and releasing one id would then
    // silently take the other's away.
    for (const auto& [ref, held] : grabs_) {
        if (held.key == keycode && held.modifiers == mask) {
            return platform::failure(HotkeyRefusal{HotkeyRefusal::Kind::taken, platform::HotkeyStatus::taken});
        }
    }
    auto variants = lockVariants(mask);
    if (const auto refusal = grab(keycode, mask, variants)) {
        xcb_flush(x_.connection());
        const auto kind = *refusal == kBadAccess ? HotkeyRefusal::Kind::taken : HotkeyRefusal::Kind::failed;
        return platform::failure(HotkeyRefusal{kind, static_cast<platform::HotkeyStatus>(*refusal)});
    }
    const auto ref = nextRef_++;
    grabs_.emplace(ref, Grab{id, keycode, mask, std::move(variants)});
    return ref;
}

void X11Hotkeys::unregisterHotkey(platform::HotkeyRef ref) {
    const auto it = grabs_.find(ref);
    if (it == grabs_.end()) return;
    ungrab(it->second);
    grabs_.erase(it);
    // A round trip: once this returns the server has let the keys go, so a program that takes
    // the combination next finds it free.
    XcbOwned<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(x_.connection(), xcb_get_input_focus(x_.connection()), nullptr));
}

void X11Hotkeys::onPress(std::function<void(std::uint32_t)> handler) { handler_ = std::move(handler); }

// Grabs are on keycodes, which stay; what a new keymap can move is Num Lock and Scroll Lock to
// other modifiers, and then the grabs must follow.
void X11Hotkeys::keymapChanged() {
    for (auto& [ref, held] : grabs_) {
        auto variants = lockVariants(held.modifiers);
        if (variants == held.variants) continue;
        ungrab(held);
        if (const auto refusal = grab(held.key, held.modifiers, variants)) {
            Diag::log("хоткей: после смены раскладки сочетание не перехвачено снова (ошибка X " +
                      std::to_string(*refusal) + ")");
            variants.clear();
        }
        held.variants = std::move(variants);
    }
    xcb_flush(x_.connection());
}

void X11Hotkeys::keyEvent(const xcb_generic_event_t& event) {
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
    if ((event.response_type & 0x7f) == XCB_KEY_RELEASE) {
        held_.erase(key.detail);
        return;
    }
    for (const auto& [ref, grab] : grabs_) {
        if (grab.key != key.detail) continue;
        // The binding is captured by name: clang 14, which clang-tidy runs on, cannot capture one implicitly.
        const bool matches = std::any_of(grab.variants.begin(), grab.variants.end(), [&, &grab = grab](auto variant) {
            return (key.state & kModifierBits) == (grab.modifiers | variant);
        });
        if (!matches) continue;
        if (!held_.insert(key.detail).second) return;  // a repeat of a held combination
        if (handler_) handler_(grab.id);
        return;
    }
}

}  // namespace linuxlayer
