// The backends of KDE Plasma: KWin's own protocols and KGlobalAccel.
#include "platform/linux/DesktopCandidates.h"

#include "platform/linux/atspi/AtspiFocusReader.h"
#include "platform/linux/dbus/KGlobalAccelHotkeys.h"
#include "platform/linux/wayland/FakeInputInjection.h"
#include "platform/linux/wayland/FakeInputPaste.h"
#include "platform/linux/wayland/PlasmaFocusWindows.h"
#include "platform/linux/wayland/PlasmaWorkspace.h"

namespace linuxlayer::candidates {

namespace kde {

// KDE Plasma's KGlobalAccel, where it runs already.
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b) {
    if (!KGlobalAccelHotkeys::offered()) return nullptr;
    return std::make_unique<KGlobalAccelHotkeys>([&b] { return b.userKeymap(); });
}
std::unique_ptr<platform::Workspace> workspace(Backends& b) {
    if (!b.plasma()) return nullptr;
    return std::make_unique<PlasmaWorkspace>(b.wayland(), *b.plasma());
}
// AT-SPI reaches Wayland programs too; KWin tells where their windows are.
std::unique_ptr<platform::FocusReader> focusReader(Backends& b) {
    if (!b.plasma()) return nullptr;
    b.focusWindows = std::make_unique<PlasmaFocusWindows>(*b.plasma());
    return std::make_unique<AtspiFocusReader>(*b.focusWindows);
}

}  // namespace kde

namespace kwin {

// Chosen on KWin with or without the grant, so that a helper KWin has not granted says why.
std::unique_ptr<platform::InputInjection> injection(Backends& b) {
    if (!isKWin(b.wayland())) return nullptr;
    return std::make_unique<WaylandGlobalInjection>(b.wayland(), fakeInputGlobal());
}
std::unique_ptr<platform::KeySynth> keySynth(Backends& b) { return FakeInputPaste::create(b.wayland()); }

}  // namespace kwin

}  // namespace linuxlayer::candidates
