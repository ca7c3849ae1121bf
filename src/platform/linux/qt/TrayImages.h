#pragma once
// The tray's three icons, drawn by us at the usual tray sizes: a microphone, a record circle
// (always red) and a waveform.
#include <QColor>
#include <QIcon>

#include "platform/TrayIcon.h"

namespace linuxlayer {

// `ink` colours the microphone and the waveform, so that they match the other icons of the tray.
QIcon trayImage(platform::TrayImage icon, const QColor& ink);

}  // namespace linuxlayer
