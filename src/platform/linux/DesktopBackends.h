#pragma once
// What the backends of the display's services share: the connections to the display and the
// desktop's own services, each made when the first backend that needs it is, and what one backend
// made that another builds on.
#include <memory>
#include <optional>

#include <xkbcommon/xkbcommon.h>

#include "platform/RunLoop.h"
#include "platform/linux/atspi/FocusWindows.h"
#include "platform/linux/dbus/PortalRemoteDesktop.h"
#include "platform/linux/gnome/MutterRemoteDesktop.h"
#include "platform/linux/wayland/PlasmaWindows.h"
#include "platform/linux/wayland/SwayIpc.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "platform/linux/x11/X11Clipboard.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XcbConnection.h"
#include "platform/linux/x11/XkbKeyboard.h"

namespace linuxlayer {

struct Backends {
    explicit Backends(platform::RunLoop& runLoop) : loop(runLoop) {}

    platform::RunLoop& loop;
    std::optional<XcbConnection> xcb;  // our own X connection, apart from Qt's
    std::optional<XkbKeyboard> xkbKeyboard;
    std::optional<WaylandConnection> wl;           // our own Wayland connection, apart from Qt's
    X11Clipboard* x11Clipboard = nullptr;          // the X11 paste keystroke offers the text on PRIMARY
    std::unique_ptr<X11Clipboard> x11PrimaryOnly;  // that clipboard, where the service is another's
    X11Workspace* x11Workspace = nullptr;          // the focus reader's stand-in element is an X window
    std::unique_ptr<FocusWindows> focusWindows;    // the focus reader's window system
    std::optional<SwayIpc> swayIpc;
    bool swayTried = false;
    std::unique_ptr<PlasmaWindows> plasmaWindows;
    bool plasmaTried = false;
    std::optional<MutterRemoteDesktop> mutterSession;
    bool mutterTried = false;
    std::unique_ptr<PortalRemoteDesktop> portalSession;
    bool portalTried = false;

    XcbConnection& x();
    XkbKeyboard& xkb();
    WaylandConnection& wayland();
    // Sway's IPC when the session is sway's: $SWAYSOCK names a socket that answers.
    SwayIpc* sway();
    // The user's keymap for naming keys by what they type: the X server's where there is one
    // (Xwayland's follows the compositor's), else xkbcommon's default.
    std::shared_ptr<xkb_keymap> userKeymap();
    // KWin's window management where it offers it to us, which it does when our desktop entry asks.
    PlasmaWindows* plasma();
    // Mutter's remote desktop where mutter serves it now, which only GNOME's compositor does, and
    // makes a session for us.
    MutterRemoteDesktop* mutter();
    // The portal's remote desktop on a Wayland session where mutter's own is not ours to use (a
    // sandbox hides it).
    PortalRemoteDesktop* portal();
};

}  // namespace linuxlayer
