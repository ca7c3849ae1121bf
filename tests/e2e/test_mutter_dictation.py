#!/usr/bin/python3
"""A whole dictation on a headless mutter, GNOME's compositor, the way a GNOME user makes it: the
desktop's key binding runs `dictation-helper --toggle`, speech goes into the microphone, the
binding again, the parent's text. The text lands in a focused GTK 3 Wayland field through mutter's
remote desktop, and the clipboard another program held before comes back byte for byte in every
type. Mutter offers no surface above the windows: without Xwayland the helper shows no capsule,
says so, and no window of its own takes the field's focus; with Xwayland, as GNOME runs by default,
the capsule is the X11 panel, in its place above the field, and it takes no focus either."""
import json
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_process import TIMEOUT  # noqa: E402
from wayland_fixtures import EARLIER, LISTENING, PYTHON, SHOTS, TEXT, DictationCase, wait_until  # noqa: E402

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


class MutterCase(DictationCase):
    parts = {"mutter", "sound", "a11y"}
    toggled_by_command = True

    def active_windows(self):
        out = subprocess.run(self.session.user_argv([PYTHON, "-c", ACTIVE_WINDOWS]), env=self.env,
                             capture_output=True, text=True, timeout=TIMEOUT, check=True)
        return json.loads(out.stdout)

    def dictate(self, helper, field, meanwhile):
        """A dictation into `field` from the trigger command, `meanwhile` while it records; the text
        in the field after, the field's window active throughout."""
        self.assertEqual(self.active_windows(), [field.pid])
        audio = self.record(helper, meanwhile)
        helper.send({"type": "result", "text": TEXT})
        inserted = helper.wait_for("inserted")
        self.assertTrue(inserted["ok"], inserted)
        self.assertEqual(self.field_text(field), TEXT)
        self.assertFalse(os.path.exists(audio["path"]))
        self.assertEqual(self.active_windows(), [field.pid])


class MutterDictationTest(MutterCase):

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
        # Well into the recording, past the moment a capsule would show.
        self.dictate(helper, field, lambda: self.assertEqual(self.active_windows(), [field.pid]))
        self.assert_clipboard(EARLIER)
        holder.stop()


class MutterXwaylandDictationTest(MutterCase):
    mutter_xwayland = True
    programs = DictationCase.programs + ("xwininfo", "import", "convert")

    def x(self, *argv):
        return subprocess.run(argv, env=self.env, check=True, capture_output=True, text=True, timeout=TIMEOUT).stdout

    def capsule(self):
        """The helper's panel on Xwayland, once it is mapped: (window, xwininfo's words on it)."""
        found = re.search(r"^\s*(0x[0-9a-f]+) \"Диктовка\": \(\"dictation-helper\"", self.x("xwininfo", "-root", "-tree"),
                          re.MULTILINE)
        info = found and self.x("xwininfo", "-id", found.group(1))
        return info and "IsViewable" in info and (found.group(1), info)

    def test_the_capsule_is_the_x11_panel_through_xwayland_in_its_place_and_takes_no_focus(self):
        field = self.gtk_field("dictation-field")
        helper = self.started_helper("индикатор — Qt", "фокус — AT-SPI")
        self.assertFalse([l for l in helper.log_lines() if l.startswith(NO_CAPSULE)], "the capsule is shown")
        ready = next(e for e in helper.seen if e["type"] == "ready")
        self.assertEqual(ready["desktop"]["indicator"], {"backend": "Qt", "works": True})

        def capsule_shown():
            window, info = wait_until("the capsule on Xwayland", self.capsule)
            self.assertIn("Override Redirect State: yes", info)
            number = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))  # noqa: E731
            w, h = LISTENING  # centred on the 1280x800 monitor, 120 above its bottom
            self.assertEqual((number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                              number("Height")), (640 - w // 2, 800 - 120 - h, w, h))
            shot = os.path.join(SHOTS, "mutter-xwayland-capsule.png")
            self.x("import", "-window", window, shot)
            spread = float(self.x("convert", shot, "-format", "%[fx:standard_deviation]", "info:"))
            self.assertGreater(spread, 0.01, f"{shot} shows nothing")
            self.assertEqual(self.active_windows(), [field.pid])
        self.dictate(helper, field, capsule_shown)


if __name__ == "__main__":
    unittest.main()
