// The backends of GNOME, through mutter's own remote desktop, and of the desktop portal: its remote
// desktop, all that a sandbox leaves on GNOME, and its global shortcuts on any Wayland desktop.
#include "platform/linux/DesktopCandidates.h"

#include <cstdlib>

#include "platform/linux/atspi/ActiveProgram.h"
#include "platform/linux/dbus/PortalGlobalShortcuts.h"
#include "platform/linux/dbus/RemoteDesktopClipboard.h"
#include "platform/linux/dbus/RemoteDesktopInjection.h"
#include "platform/linux/dbus/RemoteDesktopPasteKeys.h"

namespace linuxlayer::candidates {

namespace gnome {

std::unique_ptr<platform::InputInjection> injection(Backends& b) {
    if (!b.mutter()) return nullptr;
    return std::make_unique<RemoteDesktopInjection>(*b.mutter());
}
std::unique_ptr<platform::Clipboard> clipboard(Backends& b) {
    if (!b.mutter()) return nullptr;
    return std::make_unique<RemoteDesktopClipboard>(*b.mutter(), b.loop);
}
// Mutter tells no program which window has the focus; the accessibility bus names its program.
std::unique_ptr<platform::KeySynth> keySynth(Backends& b) {
    if (!b.mutter()) return nullptr;
    return std::make_unique<RemoteDesktopPasteKeys>(*b.mutter(), activeProgramName);
}

}  // namespace gnome

namespace portal {

// The desktop portal's GlobalShortcuts, where the portal runs already and has it. An X11 session's
// grabs need no dialog, and reach every window there, so the portal is for the others.
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b) {
    if (std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return nullptr;
    return PortalGlobalShortcuts::create([&b] { return b.userKeymap(); });
}

std::unique_ptr<platform::InputInjection> injection(Backends& b) {
    if (!b.portal()) return nullptr;
    return std::make_unique<RemoteDesktopInjection>(*b.portal());
}
std::unique_ptr<platform::Clipboard> clipboard(Backends& b) {
    if (!b.portal() || !b.portal()->hasClipboard()) return nullptr;
    return std::make_unique<RemoteDesktopClipboard>(*b.portal(), b.loop);
}
std::unique_ptr<platform::KeySynth> keySynth(Backends& b) {
    if (!b.portal()) return nullptr;
    return std::make_unique<RemoteDesktopPasteKeys>(*b.portal(), activeProgramName);
}

}  // namespace portal

}  // namespace linuxlayer::candidates
