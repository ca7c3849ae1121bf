#pragma once
// X11 facts and requests the indicator's window needs beyond what Qt offers.
#include <optional>

#include <QRect>
#include <QWindow>

namespace linuxlayer::x11panel {

// Whether a compositing manager blends windows on this display (it owns _NET_WM_CM_S0).
// False off X11.
bool compositorRunning();

// Which part of the window takes mouse input: nothing for an empty rectangle, otherwise that
// rectangle (window coordinates). Clicks elsewhere reach the windows below.
void setInputArea(QWindow* window, const QRect& area);

}  // namespace linuxlayer::x11panel
