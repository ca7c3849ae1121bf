#pragma once
// Small synchronous reads of window facts that several X11 services need.
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "platform/linux/x11/ScreenCoordinates.h"

namespace linuxlayer {

class XcbConnection;

struct WindowClass {
    std::string instance;  // WM_CLASS's first string, e.g. "gnome-terminal-server"
    std::string name;      // its second, the class proper, e.g. "Gnome-terminal"
};

// The raw value of a property; nothing when it is absent or the window is gone.
std::optional<std::string> windowProperty(XcbConnection& x, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY);
std::optional<std::uint32_t> cardinalProperty(XcbConnection& x, xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type);
std::optional<WindowClass> windowClass(XcbConnection& x, xcb_window_t window);

// The window on the way from `window` up to the root that carries WM_CLASS: the program's own
// top-level window of a focused child, or of a frame a window manager put around it.
std::optional<xcb_window_t> clientWindowOf(XcbConnection& x, xcb_window_t window);

// The window's frame in root coordinates, in device pixels; nothing when it is gone.
std::optional<platform::Rect> rootFrame(XcbConnection& x, xcb_window_t window);

// The window manager's active window (_NET_ACTIVE_WINDOW), nothing when none is active.
std::optional<xcb_window_t> activeWindow(XcbConnection& x);
// The window that has the keyboard focus; nothing for none or PointerRoot.
std::optional<xcb_window_t> inputFocusWindow(XcbConnection& x);
// The program window that gets the keys: that of the input focus, else the active window.
std::optional<xcb_window_t> focusedProgramWindow(XcbConnection& x);

}  // namespace linuxlayer
