/*
 * Tells whether windows are blended on this display, and limits the part of a window that takes
 * the mouse. Both go through Qt's own xcb connection, which is null off X11; setInputArea then
 * falls back to a window flag.
 */
#include "platform/linux/X11PanelSupport.h"

#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace linuxlayer::x11panel {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Asked once per process, with a blocking round trip, and remembered. Regions came with XFixes 2,
// hence the lowest version accepted.
bool xfixesReady(xcb_connection_t* c) {
    // The extension answers only clients that told it their version.
    static const bool ready = [c] {
        std::unique_ptr<xcb_xfixes_query_version_reply_t, decltype(&std::free)> reply(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr), &std::free);
        return reply && reply->major_version >= 2;
    }();
    return ready;
}

}  // namespace

bool compositorRunning() {
    xcb_connection_t* c = connection();
    if (!c) return false;
    static constexpr char name[] = "_NET_WM_CM_S0";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
    if (!atom) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

void setInputArea(QWindow* window, const QRect& area) {
    xcb_connection_t* c = connection();
    if (!window) return;
    if (!c || !xfixesReady(c)) {
        // The flag covers the whole window: an empty area lets all clicks through, while any other
        // area makes the entire window take input.
        window->setFlag(Qt::WindowTransparentForInput, area.isEmpty());
        return;
    }
    const xcb_rectangle_t rect{static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                               static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height())};
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    // Zero rectangles make an empty region, which takes no input. Passing no region at all would
    // instead restore the default shape, the full window.
    xcb_xfixes_create_region(c, region, area.isEmpty() ? 0 : 1, &rect);
    xcb_xfixes_set_window_shape_region(c, static_cast<xcb_window_t>(window->winId()), XCB_SHAPE_SK_INPUT, 0, 0, region);
    // The server has copied the region into the window's shape by now, so the id can go. The flush
    // sends the buffered requests.
    xcb_xfixes_destroy_region(c, region);
    xcb_flush(c);
}

}  // namespace linuxlayer::x11panel
