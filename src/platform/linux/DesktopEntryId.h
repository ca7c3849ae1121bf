#pragma once
// The id of the helper's desktop entry (dictation-helper.desktop), by which the desktop's own
// services name the helper: KDE's shortcut settings, the portal's shortcuts.
namespace linuxlayer {

inline constexpr char desktopEntryId[] = "dictation-helper";

}  // namespace linuxlayer
