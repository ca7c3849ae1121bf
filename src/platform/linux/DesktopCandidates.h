#pragma once
// The backends LinuxDesktop chooses among, a namespace for what each builds on, made in the file of
// the desktop it serves beside this one: X11Candidates.cpp (X11, and Qt's windows there),
// WaylandCandidates.cpp (the wlroots protocols, sway, and what stands in on any Wayland session),
// KdeCandidates.cpp (KWin, KGlobalAccel), GnomeCandidates.cpp (mutter, the desktop portal). Each
// gives its service, or nothing where this session does not offer it.
#include <memory>

#include "platform/Clipboard.h"
#include "platform/FocusReader.h"
#include "platform/HotkeyService.h"
#include "platform/IndicatorPanel.h"
#include "platform/InputInjection.h"
#include "platform/KeySynth.h"
#include "platform/KeyboardLayout.h"
#include "platform/Workspace.h"
#include "platform/linux/DesktopBackends.h"

namespace linuxlayer::candidates {

namespace x11 {
std::unique_ptr<platform::InputInjection> injection(Backends& b);
std::unique_ptr<platform::KeyboardLayout> keyboard(Backends& b);
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b);
std::unique_ptr<platform::Clipboard> clipboard(Backends& b);
std::unique_ptr<platform::KeySynth> keySynth(Backends& b);
std::unique_ptr<platform::KeySynth> keySynthBesideAnotherClipboard(Backends& b);
std::unique_ptr<platform::Workspace> workspace(Backends& b);
std::unique_ptr<platform::FocusReader> focusReader(Backends& b);
}  // namespace x11

namespace qt {
std::unique_ptr<platform::IndicatorPanel> indicatorPanel(Backends& b);
}  // namespace qt

namespace wayland {
std::unique_ptr<platform::Clipboard> clipboard(Backends& b);
std::unique_ptr<platform::InputInjection> injection(Backends& b);
std::unique_ptr<platform::InputInjection> injectionWithoutX11(Backends& b);
std::unique_ptr<platform::KeySynth> keySynth(Backends& b);
std::unique_ptr<platform::IndicatorPanel> indicatorPanel(Backends& b);
}  // namespace wayland

namespace sway {
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b);
std::unique_ptr<platform::Workspace> workspace(Backends& b);
std::unique_ptr<platform::FocusReader> focusReader(Backends& b);
}  // namespace sway

namespace atspi {
std::unique_ptr<platform::Workspace> workspace(Backends& b);
std::unique_ptr<platform::FocusReader> focusReader(Backends& b);
}  // namespace atspi

namespace xkbcommon {
std::unique_ptr<platform::KeyboardLayout> keyboard(Backends& b);
}  // namespace xkbcommon

namespace none {
std::unique_ptr<platform::IndicatorPanel> indicatorPanel(Backends& b);
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b);
}  // namespace none

namespace kde {
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b);
std::unique_ptr<platform::Workspace> workspace(Backends& b);
std::unique_ptr<platform::FocusReader> focusReader(Backends& b);
}  // namespace kde

namespace kwin {
std::unique_ptr<platform::InputInjection> injection(Backends& b);
std::unique_ptr<platform::KeySynth> keySynth(Backends& b);
}  // namespace kwin

namespace gnome {
std::unique_ptr<platform::InputInjection> injection(Backends& b);
std::unique_ptr<platform::Clipboard> clipboard(Backends& b);
std::unique_ptr<platform::KeySynth> keySynth(Backends& b);
}  // namespace gnome

namespace portal {
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b);
std::unique_ptr<platform::InputInjection> injection(Backends& b);
std::unique_ptr<platform::Clipboard> clipboard(Backends& b);
std::unique_ptr<platform::KeySynth> keySynth(Backends& b);
}  // namespace portal

}  // namespace linuxlayer::candidates
