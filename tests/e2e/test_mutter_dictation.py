#!/usr/bin/python3
"""A whole dictation on a headless mutter, GNOME's compositor, the way a GNOME user makes it: the
desktop's key binding runs `dictation-helper --toggle`, speech goes into the microphone, the
binding again, the parent's text. The text lands in a focused GTK 3 Wayland field through mutter's
remote desktop, and the clipboard another program held before comes back byte for byte in every
type. Mutter offers no surface above the windows and this session has no Xwayland: the helper
shows no capsule, says so, and no window of its own takes the field's focus."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_process import TIMEOUT  # noqa: E402
from wayland_fixtures import EARLIER, PYTHON, TEXT, DictationCase  # noqa: E402

BACKENDS = ("доступ к вводу — GNOME RemoteDesktop", "раскладка — xkbcommon, раскладка по умолчанию",
            "хоткеи — нет", "индикатор — нет", "буфер обмена — GNOME RemoteDesktop",
            "вставка — GNOME RemoteDesktop", "окна — AT-SPI", "фокус — AT-SPI")
NO_CAPSULE = ("Композитор не даёт поверхность поверх окон (zwlr_layer_shell_v1), поэтому капсула диктовки видна "
              "разве что через Xwayland")
BIND_THE_COMMAND = "назначьте в настройках клавиатуры своё сочетание на команду «dictation-helper --toggle»"
NO_GLOBAL_KEYS = "не зарегистрировано. Этот рабочий стол не даёт программам глобальных сочетаний клавиш"
TRIGGER = "триггер: команды --toggle и --history приходят по сеансовой шине"

# The programs whose window is active, as the accessibility bus tells: mutter tells nobody.
ACTIVE_WINDOWS = """
import json, gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
desktop = Atspi.get_desktop(0)
apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
print(json.dumps(sorted(app.get_process_id() for app in apps if app
                        for w in (app.get_child_at_index(j) for j in range(app.get_child_count()))
                        if w and w.get_state_set().contains(Atspi.StateType.ACTIVE))))
"""


class MutterDictationTest(DictationCase):
    parts = {"mutter", "sound", "a11y"}
    toggled_by_command = True

    def active_windows(self):
        out = subprocess.run(self.session.user_argv([PYTHON, "-c", ACTIVE_WINDOWS]), env=self.env,
                             capture_output=True, text=True, timeout=TIMEOUT, check=True)
        return json.loads(out.stdout)

    def test_the_binding_dictates_into_a_gtk_field_without_a_capsule_and_the_earlier_clipboard_comes_back(self):
        field = self.gtk_field("dictation-field")
        holder = self.hold(EARLIER)
        helper = self.started_helper(*BACKENDS)
        helper.wait_for_log(NO_CAPSULE)
        helper.wait_for_log(TRIGGER)
        helper.wait_for_log(BIND_THE_COMMAND)  # mutter takes no hotkeys from other programs
        # Each hotkey is refused in words that say so, and the report gives the first of them.
        warnings = [e["message"] for e in helper.seen if e["type"] == "warning"]
        self.assertEqual([w.split(" не зарегистрировано")[0] for w in warnings],
                         ["Сочетание Alt+Пробел", "Сочетание Alt+Shift+Пробел"])
        for warning in warnings:
            self.assertIn(NO_GLOBAL_KEYS, warning)
            self.assertIn(BIND_THE_COMMAND, warning)
        ready = next(e for e in helper.seen if e["type"] == "ready")
        self.assertEqual(ready["desktop"]["hotkeys"],
                         {"backend": "нет", "works": False, "needs": "setting", "message": warnings[0]})
        self.assertEqual(self.active_windows(), [field.pid])

        # Well into the recording, past the moment a capsule would show.
        audio = self.record(helper, lambda: self.assertEqual(self.active_windows(), [field.pid]))
        helper.send({"type": "result", "text": TEXT})
        inserted = helper.wait_for("inserted")
        self.assertTrue(inserted["ok"], inserted)
        self.assertEqual(self.field_text(field), TEXT)
        self.assertFalse(os.path.exists(audio["path"]))
        self.assert_clipboard(EARLIER)
        self.assertEqual(self.active_windows(), [field.pid])
        holder.stop()


if __name__ == "__main__":
    unittest.main()
