// The backends of an X11 session, and of Xwayland where a compositor lacks one of its own.
#include "platform/linux/DesktopCandidates.h"

#include <QGuiApplication>

#include "platform/linux/KeymapKeyboardLayout.h"
#include "platform/linux/atspi/AtspiFocusReader.h"
#include "platform/linux/qt/QtIndicatorPanel.h"
#include "platform/linux/x11/X11FocusWindows.h"
#include "platform/linux/x11/X11Hotkeys.h"
#include "platform/linux/x11/X11PasteKeystroke.h"
#include "platform/linux/x11/XTestInjection.h"

namespace linuxlayer::candidates {

namespace x11 {

std::unique_ptr<platform::InputInjection> injection(Backends& b) { return std::make_unique<XTestInjection>(b.x()); }
std::unique_ptr<platform::KeyboardLayout> keyboard(Backends& b) {
    if (!b.x().usable()) return nullptr;
    return std::make_unique<KeymapKeyboardLayout>([&b]() -> std::shared_ptr<xkb_keymap> { return b.xkb().keymap(); });
}
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b) {
    if (!b.x().usable()) return nullptr;
    return std::make_unique<X11Hotkeys>(b.x(), b.xkb());
}
std::unique_ptr<platform::Clipboard> clipboard(Backends& b) {
    auto clipboard = std::make_unique<X11Clipboard>(b.x(), b.loop);
    b.x11Clipboard = clipboard.get();
    return clipboard;
}
std::unique_ptr<platform::KeySynth> keySynth(Backends& b) {
    if (!b.x11Clipboard) return nullptr;
    return std::make_unique<X11PasteKeystroke>(b.x(), b.xkb(), b.loop, *b.x11Clipboard);
}
// Where the compositor types no keys for us, XTest still reaches Xwayland's windows when the
// clipboard is Wayland's. The X11 clipboard the keystroke needs is then one for it alone, which
// never holds our text, so a paste that reads PRIMARY (xterm's Shift+Insert) gets no text of ours
// there.
std::unique_ptr<platform::KeySynth> keySynthBesideAnotherClipboard(Backends& b) {
    b.x11PrimaryOnly = std::make_unique<X11Clipboard>(b.x(), b.loop);
    b.x11Clipboard = b.x11PrimaryOnly.get();
    return keySynth(b);
}
std::unique_ptr<platform::Workspace> workspace(Backends& b) {
    auto workspace = std::make_unique<X11Workspace>(b.x());
    b.x11Workspace = workspace.get();
    return workspace;
}
std::unique_ptr<platform::FocusReader> focusReader(Backends& b) {
    if (!b.x11Workspace) return nullptr;
    b.focusWindows = std::make_unique<X11FocusWindows>(b.x(), *b.x11Workspace);
    return std::make_unique<AtspiFocusReader>(*b.focusWindows);
}

}  // namespace x11

namespace qt {

// Qt's windows are panels on X11 only (Xwayland included): on its Wayland platform they are toplevels.
std::unique_ptr<platform::IndicatorPanel> indicatorPanel(Backends&) {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) return nullptr;
    return std::make_unique<QtIndicatorPanel>();
}

}  // namespace qt

}  // namespace linuxlayer::candidates
