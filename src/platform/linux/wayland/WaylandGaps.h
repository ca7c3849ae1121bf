#pragma once
// What a Wayland session loses where its compositor lacks a protocol the helper speaks, and what
// the user can do about it: one sentence each, logged at start beside the backend that stands in,
// and handed to the parent in the desktop report.
#include "platform/DesktopReport.h"

namespace linuxlayer::waylandgaps {

struct Gap {
    const char* sentence;
    platform::Remedy needs;
};

inline constexpr Gap virtualKeyboard{
    "Композитор не даёт программам виртуальную клавиатуру (zwp_virtual_keyboard_v1), поэтому в окна Wayland "
    "текст сам не вставится: он останется в буфере обмена, вставьте его сочетанием Ctrl+V.",
    platform::Remedy::nothing};
inline constexpr Gap dataControl{
    "Композитор не даёт программам буфер обмена (ext или wlr data control), поэтому буфер берётся через "
    "Xwayland: окна Wayland могут не получить текст, а прежнее содержимое буфера — не вернуться; включите "
    "Xwayland или обновите композитор.",
    platform::Remedy::nothing};
inline constexpr Gap layerShell{
    "Композитор не даёт поверхность поверх окон (zwlr_layer_shell_v1), поэтому капсула диктовки видна разве "
    "что через Xwayland: о ходе диктовки скажут звуки и значок в трее.",
    platform::Remedy::nothing};
// GNOME's mutter before the portal's GlobalShortcuts is one such: its users bind the trigger command
// in the keyboard settings. Xwayland's grabs, where it runs, reach its own windows only.
inline constexpr Gap hotkeys{
    "Этот рабочий стол не даёт программам глобальных сочетаний клавиш (их дают только IPC sway, служба "
    "KGlobalAccel в KDE и портал GlobalShortcuts), поэтому сочетание диктовки сработает разве что в окнах "
    "Xwayland: назначьте в настройках "
    "клавиатуры своё сочетание на команду «dictation-helper --toggle» или начинайте диктовку из меню значка в трее.",
    platform::Remedy::setting};

}  // namespace linuxlayer::waylandgaps
