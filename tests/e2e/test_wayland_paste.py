#!/usr/bin/python3
"""The paste keystroke typed into real Wayland programs: a GTK 3 field (a native Wayland window),
which pastes on Control+V, and the foot terminal, which pastes on Control+Shift+V; on a headless
sway by the virtual keyboard, on a headless mutter through its remote desktop. Our text is on the
clipboard as the helper puts it there; each target reports what it received. Every wait is on an
answer or an event."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_process import wait_until  # noqa: E402
from wayland_fixtures import MutterTestCase, WaylandTestCase  # noqa: E402
from wayland_keyboard import KEY_LEFTALT, WaylandKeyboard  # noqa: E402

TEXT = "Привет, мир — ёж 🎉 ok"


class PasteTests:
    """What every paste of ours on Wayland does, whichever compositor takes the keys."""
    backends = ("доступ к вводу — Wayland virtual keyboard", "вставка — Wayland virtual keyboard")

    def test_a_gtk_field_gets_exactly_our_text_on_control_v(self):
        field = self.gtk_field("dictation-field")
        driver = self.driver_with_our_text(TEXT)
        self.assertEqual(driver.ask("paste"), {"ok": True, "shortcut": "Ctrl+V"})
        # The text comes in one insertion, so the first change is the whole paste: no stray "v".
        self.assertEqual(self.field_text(field), TEXT)
        # A second paste types the same keys again on the keyboard kept since.
        self.assertEqual(driver.ask("paste"), {"ok": True, "shortcut": "Ctrl+V"})
        self.assertEqual(self.field_text(field), TEXT + TEXT)

    def test_the_helper_takes_this_paste(self):
        helper = self.started_helper(*self.backends)
        helper.send({"type": "quit"})
        self.assertEqual(helper.wait_exit(), 0, helper.stderr_text())


class WaylandPasteTest(PasteTests, WaylandTestCase):

    def test_an_alt_the_user_still_holds_on_another_keyboard_does_not_join_the_paste(self):
        # The helper types without waiting for the user's keys: the compositor gives the field the
        # modifiers of the keyboard that typed, and Control+Alt+V would paste nothing.
        field = self.gtk_field("dictation-field")
        driver = self.driver_with_our_text(TEXT)
        with WaylandKeyboard(self.env) as hand:
            hand.hold([KEY_LEFTALT])
            self.assertEqual(driver.ask("paste"), {"ok": True, "shortcut": "Ctrl+V"})
            self.assertEqual(self.field_text(field), TEXT)
            hand.release([KEY_LEFTALT])

    def test_foot_gets_exactly_our_text_on_control_shift_v(self):
        if not shutil.which("foot"):
            self.skipTest("foot is not installed")
        ready = os.path.join(self.session.runtime_dir, "foot-ready")
        received = os.path.join(self.session.runtime_dir, "foot-received")
        for path in (ready, received):
            if os.path.exists(path):
                os.remove(path)
        size = len(TEXT.encode())
        # Raw, so that the terminal's line discipline hands the bytes on without a newline.
        script = f"stty raw -echo; touch {ready}; head -c {size} > {received}.part; mv {received}.part {received}"
        self.spawn(["foot", "--app-id=foot", "sh", "-c", script])
        wait_until("foot focused and raw", lambda: os.path.exists(ready) and self.focused_app() == "foot")
        driver = self.driver_with_our_text(TEXT)
        self.assertEqual(driver.ask("paste"), {"ok": True, "shortcut": "Ctrl+Shift+V"})
        wait_until("the pasted bytes read in foot", lambda: os.path.exists(received))
        with open(received, "rb") as f:
            self.assertEqual(f.read().decode(), TEXT)


class MutterPasteTest(PasteTests, MutterTestCase):
    backends = ("доступ к вводу — GNOME RemoteDesktop", "вставка — GNOME RemoteDesktop")

    def test_a_terminal_named_on_the_accessibility_bus_gets_control_shift_v(self):
        self.gtk_field("kgx")  # GNOME's console, as far as the bus can tell
        self.assertEqual(self.driver().ask("paste"), {"ok": True, "shortcut": "Ctrl+Shift+V"})


if __name__ == "__main__":
    unittest.main()
