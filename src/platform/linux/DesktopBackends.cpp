/*
 * Opens each connection or desktop service on first request and keeps it in Backends for later
 * callers. Accessors returning a pointer give null where the service is unavailable; their tried
 * flags make that answer final, so a failed attempt is not repeated. Some accessors build on
 * others: xkb() opens the X connection, and portal() settles mutter() first.
 */
#include "platform/linux/DesktopBackends.h"

#include <cstdlib>

#include "platform/linux/XkbKeys.h"
#include "platform/linux/system/ConsentTokenFile.h"

namespace linuxlayer {

XcbConnection& Backends::x() {
    if (!xcb) xcb.emplace();
    return *xcb;
}

XkbKeyboard& Backends::xkb() {
    if (!xkbKeyboard) xkbKeyboard.emplace(x());
    return *xkbKeyboard;
}

WaylandConnection& Backends::wayland() {
    if (!wl) wl.emplace();
    return *wl;
}

SwayIpc* Backends::sway() {
    if (!swayTried) {
        swayTried = true;
        const char* path = std::getenv("SWAYSOCK");
        if (path && *path) {
            swayIpc.emplace(path);
            // A set SWAYSOCK does not prove that anything answers there, so one version request
            // decides whether the connection is kept.
            if (!swayIpc->request(swayipc::getVersion)) swayIpc.reset();
        }
    }
    return swayIpc ? &*swayIpc : nullptr;
}

std::shared_ptr<xkb_keymap> Backends::userKeymap() {
    // Checked before xkb(), which would open an X connection even in a session without an X
    // server.
    if (std::getenv("DISPLAY")) {
        if (auto keymap = xkb().keymap()) return keymap;
    }
    return defaultKeymap();
}

PlasmaWindows* Backends::plasma() {
    if (!plasmaTried) {
        plasmaTried = true;
        plasmaWindows = PlasmaWindows::create(wayland());
    }
    return plasmaWindows.get();
}

MutterRemoteDesktop* Backends::mutter() {
    if (!mutterTried) {
        mutterTried = true;
        if (MutterRemoteDesktop::offered()) mutterSession.emplace();
        if (mutterSession && !mutterSession->ready()) mutterSession.reset();
    }
    return mutterSession ? &*mutterSession : nullptr;
}

PortalRemoteDesktop* Backends::portal() {
    if (!portalTried) {
        portalTried = true;
        // mutter() may create its session here; if it succeeds, the Wayland connection is not even
        // opened by this call.
        if (!mutter() && wayland().usable()) portalSession = PortalRemoteDesktop::create(consentTokenFile());
    }
    return portalSession.get();
}

}  // namespace linuxlayer
