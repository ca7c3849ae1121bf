/*
 * Tracks the layout of the server's core keyboard and compiles it into an xkbcommon keymap on
 * request. The constructor sets up XKB, selects the events that announce a new layout and
 * subscribes to them; changed() then calls the handlers added with onChange(). The handlers
 * receive no keymap, so they call keymap() for the current one.
 */
#include "platform/linux/x11/XkbKeyboard.h"

#include <xkbcommon/xkbcommon-x11.h>
#include "platform/linux/x11/XcbXkb.h"

namespace linuxlayer {

XkbKeyboard::XkbKeyboard(XcbConnection& x)
    : x_(x), context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref) {
    auto* c = x.connection();
    std::uint8_t xkbEvent = 0;
    if (!x.usable() || !context_ ||
        !xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbEvent, nullptr)) {
        // Leaving here means no subscription is made, so the handlers are not called.
        return;
    }
    device_ = xkb_x11_get_core_keyboard_device_id(c);
    if (device_ < 0) return;

    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                       XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                       XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    // The map parts are passed twice: the first mask says which bits to change, the second gives
    // their new values.
    xcb_xkb_select_events_aux(c, static_cast<xcb_xkb_device_spec_t>(device_), events, 0, 0, mapParts, mapParts,
                              &details);
    xcb_flush(c);
    // XKB puts its own event kind in the byte after the response type; the core MappingNotify
    // still comes for xmodmap-style changes.
    events_ = x.subscribe({xkbEvent, XCB_MAPPING_NOTIFY}, [this](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
            const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
            // Remapped pointer buttons leave the keys as they were, so they are no reason to build
            // a new keymap.
            if (mapping.request != XCB_MAPPING_POINTER) changed();
            return;
        }
        const auto kind = reinterpret_cast<const std::uint8_t*>(&event)[1];
        if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) changed();
    });
}

XkbKeyboard::~XkbKeyboard() = default;

// Each call reads the device afresh and hands the caller a keymap of its own. The pointer can be
// null, so it has to be tested before use.
XkbKeymapPtr XkbKeyboard::keymap() {
    if (!usable()) return XkbKeymapPtr(nullptr, &xkb_keymap_unref);
    return XkbKeymapPtr(
        xkb_x11_keymap_new_from_device(context_.get(), x_.connection(), device_, XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref);
}

void XkbKeyboard::onChange(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }

void XkbKeyboard::changed() {
    for (const auto& handler : handlers_) handler();
}

}  // namespace linuxlayer
