// The backends of a Wayland compositor that speaks the wlroots protocols, sway's own IPC, and
// what stands in on any Wayland session where the compositor offers less.
#include "platform/linux/DesktopCandidates.h"

#include "platform/linux/KeymapKeyboardLayout.h"
#include "platform/linux/NoHotkeys.h"
#include "platform/linux/NoIndicatorPanel.h"
#include "platform/linux/XkbKeys.h"
#include "platform/linux/atspi/ActiveProgramWindows.h"
#include "platform/linux/atspi/AtspiFocusReader.h"
#include "platform/linux/wayland/AtspiWorkspace.h"
#include "platform/linux/wayland/DataControlClipboard.h"
#include "platform/linux/wayland/LayerShellPanel.h"
#include "platform/linux/wayland/SwayFocusWindows.h"
#include "platform/linux/wayland/SwayHotkeys.h"
#include "platform/linux/wayland/SwayWorkspace.h"
#include "platform/linux/wayland/VirtualKeyboardInjection.h"
#include "platform/linux/wayland/VirtualKeyboardPaste.h"
#include "platform/linux/wayland/WaylandGaps.h"

namespace linuxlayer::candidates {

namespace wayland {

std::unique_ptr<platform::Clipboard> clipboard(Backends& b) {
    return DataControlClipboard::create(b.wayland(), b.loop);
}
std::unique_ptr<platform::InputInjection> injection(Backends& b) {
    auto keyboards = std::make_unique<WaylandGlobalInjection>(b.wayland(), virtualKeyboardGlobal());
    if (!keyboards->allowed()) return nullptr;
    return keyboards;
}
// Without Xwayland the compositor is the only one that could type for us: it says what it lacks.
std::unique_ptr<platform::InputInjection> injectionWithoutX11(Backends& b) {
    if (!b.wayland().usable() || b.x().usable()) return nullptr;
    return std::make_unique<WaylandGlobalInjection>(b.wayland(), virtualKeyboardGlobal());
}
std::unique_ptr<platform::KeySynth> keySynth(Backends& b) {
    return VirtualKeyboardPaste::create(b.wayland(), b.sway());
}
std::unique_ptr<platform::IndicatorPanel> indicatorPanel(Backends& b) { return LayerShellPanel::create(b.wayland()); }

}  // namespace wayland

namespace sway {

std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b) {
    if (!b.sway()) return nullptr;
    return std::make_unique<SwayHotkeys>(*b.sway());
}
std::unique_ptr<platform::Workspace> workspace(Backends& b) {
    if (!b.sway()) return nullptr;
    return std::make_unique<SwayWorkspace>(*b.sway());
}
// AT-SPI reaches Wayland programs too; sway tells where their windows are.
std::unique_ptr<platform::FocusReader> focusReader(Backends& b) {
    if (!b.sway()) return nullptr;
    b.focusWindows = std::make_unique<SwayFocusWindows>(*b.sway());
    return std::make_unique<AtspiFocusReader>(*b.focusWindows);
}

}  // namespace sway

namespace atspi {

// Where the compositor tells programs nothing of its windows (mutter, Hyprland, labwc...), the
// accessibility bus still tells which program is active: Xwayland's windows would be only some.
std::unique_ptr<platform::Workspace> workspace(Backends& b) {
    if (!b.wayland().usable()) return nullptr;
    return std::make_unique<AtspiWorkspace>(b.wayland());
}
std::unique_ptr<platform::FocusReader> focusReader(Backends& b) {
    if (!b.wayland().usable()) return nullptr;
    b.focusWindows = std::make_unique<ActiveProgramWindows>();
    return std::make_unique<AtspiFocusReader>(*b.focusWindows);
}

}  // namespace atspi

namespace xkbcommon {

// The layout a compositor takes unless its own configuration names another, read once.
std::unique_ptr<platform::KeyboardLayout> keyboard(Backends&) {
    return std::make_unique<KeymapKeyboardLayout>([keymap = defaultKeymap()] { return keymap; });
}

}  // namespace xkbcommon

namespace none {

std::unique_ptr<platform::IndicatorPanel> indicatorPanel(Backends&) { return std::make_unique<NoIndicatorPanel>(); }
std::unique_ptr<platform::HotkeyService> hotkeys(Backends&) {
    return std::make_unique<NoHotkeys>(waylandgaps::hotkeys.sentence);
}

}  // namespace none

}  // namespace linuxlayer::candidates
