#pragma once
// X11 facts and requests the indicator and the tray icon need beyond what Qt offers.
#include <optional>

#include <QRect>
#include <QWindow>

namespace linuxlayer::x11panel {

// Whether some client owns the selection of that name on this display; false off X11.
bool selectionHasOwner(const char* selection);

// Whether a compositing manager blends windows on this display (it owns _NET_WM_CM_S0).
inline bool compositorRunning() { return selectionHasOwner("_NET_WM_CM_S0"); }

// The atom of that name, or 0 off X11.
unsigned internAtom(const char* name);

// Adds structure notifications of the root window to what Qt's connection already receives,
// so that client messages sent to the root (a tray manager announcing itself) reach its event
// filters.
void watchRootClientMessages();

// Which part of the window takes mouse input: nothing for an empty rectangle, otherwise that
// rectangle (window coordinates). Clicks elsewhere reach the windows below.
void setInputArea(QWindow* window, const QRect& area);

}  // namespace linuxlayer::x11panel
