/*
 * Small X requests made over Qt's own connection: atoms, selection owners, root window events and
 * a window's input shape. Each function fetches the connection anew and copes with its absence:
 * lookups answer 0 or false, the root watch does nothing, and the input area falls back to a Qt
 * window flag.
 */
#include "platform/linux/x11/X11PanelSupport.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <QGuiApplication>

namespace linuxlayer::x11panel {

namespace {

xcb_connection_t* connection() {
    // Null before the application object exists and when Qt runs on a platform other than X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool xfixesReady(xcb_connection_t* c) {
    // The extension answers only clients that told it their version.
    static const bool ready = [c] {
        std::unique_ptr<xcb_xfixes_query_version_reply_t, decltype(&std::free)> reply(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr), &std::free);
        // Regions need XFixes 2. The answer is static, so the round trip happens once and its
        // result, even a failure, stays for the process.
        return reply && reply->major_version >= 2;
    }();
    return ready;
}

}  // namespace

unsigned internAtom(const char* name) {
    xcb_connection_t* c = connection();
    if (!c) return 0;
    // The 0 after the connection is only_if_exists: an unknown name is created, so a result of 0
    // means the request failed.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return atom ? atom->atom : 0;
}

bool selectionHasOwner(const char* selection) {
    xcb_connection_t* c = connection();
    const xcb_atom_t atom = internAtom(selection);
    if (!c || !atom) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

void watchRootClientMessages() {
    xcb_connection_t* c = connection();
    if (!c) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr), &std::free);
    if (!attributes) return;
    // Setting the mask replaces this client's whole selection on the root, and Qt shares the
    // connection: without the old bits Qt would lose its root events. For example, 0x400000
    // becomes 0x420000.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

void setInputArea(QWindow* window, const QRect& area) {
    xcb_connection_t* c = connection();
    if (!window) return;
    if (!c || !xfixesReady(c)) {
        // The flag is all or nothing: an empty area lets input through the whole window, any other
        // makes the whole window take it.
        window->setFlag(Qt::WindowTransparentForInput, area.isEmpty());
        return;
    }
    const xcb_rectangle_t rect{static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                               static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height())};
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    // Zero rectangles make an empty region, which takes no input; passing no region at all would
    // instead remove the shape and restore input everywhere.
    xcb_xfixes_create_region(c, region, area.isEmpty() ? 0 : 1, &rect);
    xcb_xfixes_set_window_shape_region(c, static_cast<xcb_window_t>(window->winId()), XCB_SHAPE_SK_INPUT, 0, 0, region);
    // The server handles requests in order and the shape keeps its own copy, so the region can go
    // at once.
    xcb_xfixes_destroy_region(c, region);
    xcb_flush(c);
}

}  // namespace linuxlayer::x11panel
