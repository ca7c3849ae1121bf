#!/usr/bin/python3
"""The paste keystroke on a headless KWin, typed through KWin's fake input into real Wayland
programs, a GTK 3 field and a Qt 6 field, each of which reports what it received; and a helper
that KWin has not granted fake input, which says so and leaves the text copied. KWin grants a
program by the desktop entry of its executable, read at start, and reads the executable of a
client's process, so everything here runs as the session's user. Every wait is on an answer or
an event."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland_fixtures import WaylandTestCase  # noqa: E402

TEXT = "Привет, мир — ёж 🎉 ok"
NOT_GRANTED = "доступ к вводу: KWin разрешит нажатия после установки ярлыка помощника и нового входа в сеанс."


class KwinTestCase(WaylandTestCase):
    parts = {"kwin", "sound"}


class FakeInputPasteTest(KwinTestCase):
    def test_each_field_gets_exactly_our_text_on_control_v(self):
        for name, start in (("GTK 3", self.gtk_field), ("Qt 6", self.qt_field)):
            with self.subTest(name):
                field = start("dictation-field", env=dict(self.env, NO_AT_BRIDGE="1"))
                driver = self.driver_with_our_text(TEXT)
                self.assertEqual(driver.ask("paste"), {"ok": True, "shortcut": "Ctrl+V"})
                # The text comes in one insertion, so the first change is the whole paste: no stray "v".
                self.assertEqual(self.field_text(field), TEXT)
                # A second paste types the same keys again with the fake input kept since.
                self.assertEqual(driver.ask("paste"), {"ok": True, "shortcut": "Ctrl+V"})
                self.assertEqual(self.field_text(field), TEXT + TEXT)
                driver.stop()
                field.stop()

    def test_the_helper_takes_kwins_fake_input_and_is_trusted(self):
        helper = self.started_helper("доступ к вводу — KWin fake input", "вставка — KWin fake input",
                                     "буфер обмена — Wayland data control")
        self.assertTrue([e for e in helper.seen if e["type"] == "ready"][0]["accessibility"])


class WithoutTheGrantTest(KwinTestCase):
    """KWin started with no desktop entry for the helper, as before the package was installed or
    until the user logs in again."""
    granted = False

    def test_nothing_is_typed_and_the_helper_says_what_to_do_and_leaves_the_text_copied(self):
        driver = self.driver_with_our_text(TEXT)
        self.assertEqual(driver.ask("paste"), {"error": "no virtual keyboard"})
        helper = self.started_helper("доступ к вводу — KWin fake input", "фокус —")
        self.assertFalse([e for e in helper.seen if e["type"] == "ready"][0]["accessibility"])
        speech = os.path.join(self.session.dir, "speech.wav")
        subprocess.run(["espeak-ng", "-w", speech, "Dictation into the text field."], check=True)
        helper.send({"type": "toggle"})
        self.assertEqual(helper.wait_recording_attempt()[0], "started")
        subprocess.run(["paplay", "--device=micfeed", speech], env=self.env, check=True)
        helper.send({"type": "toggle"})
        helper.wait_for("audio_ready")
        helper.send({"type": "result", "text": TEXT})
        events = helper.events_until("inserted")
        self.assertFalse(events[-1]["ok"])
        self.assertIn({"type": "permission_needed", "what": "accessibility"}, events)
        helper.wait_for_log(NOT_GRANTED)
        pasted = subprocess.run(["wl-paste", "--no-newline", "--type", "text/plain;charset=utf-8"], env=self.env,
                                capture_output=True, timeout=60)
        self.assertEqual(pasted.stdout.decode(), TEXT)


if __name__ == "__main__":
    unittest.main()
