#!/usr/bin/python3
"""The paste keystroke on a headless KWin, typed through KWin's fake input into real Wayland
programs, a GTK 3 field and a Qt 6 field, each of which reports what it received; and a helper
that KWin has not granted fake input, which says so and leaves the text copied. KWin grants a
program by the desktop entry of its executable, read at start, and reads the executable of a
client's process, so everything here runs as the session's user. Every wait is on an answer or
an event."""
import json
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from helper_process import HelperProcess  # noqa: E402
from desktop_session import DesktopSession  # noqa: E402
from line_process import LineProcess  # noqa: E402
from paste_driver import DRIVER, TEXT, PasteDriver  # noqa: E402

HELPER = os.environ.get("HELPER", "")
WAIT = 30.0
FIELDS = {
    "GTK 3": (os.path.join(HERE, "..", "wayland", "gtk_entry.py"), {"GDK_BACKEND": "wayland"}),
    "Qt 6": (os.path.join(HERE, "qt6_wayland_entry.py"), {"QT_QPA_PLATFORM": "wayland"}),
}
NOT_GRANTED = "доступ к вводу: KWin разрешит нажатия после установки ярлыка помощника и нового входа в сеанс."


class KwinTest(PasteDriver, unittest.TestCase):
    """One headless KWin per class, granting `GRANTED` of the driver and the helper."""

    GRANTED = ()

    @classmethod
    def setUpClass(cls):
        if not DRIVER or not HELPER:
            raise unittest.SkipTest("WAYLAND_DRIVER and HELPER are set by ctest")
        if not shutil.which("kwin_wayland"):
            raise unittest.SkipTest("KWin is not installed")
        granted = {"driver": DRIVER, "helper": HELPER}
        cls.session = DesktopSession(parts={"kwin", "sound"}, kwin_programs=[granted[g] for g in cls.GRANTED])
        cls.session.start()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.env = dict(self.session.env)

    def line_process(self, argv, env=None):
        process = LineProcess(self.session.user_argv(argv), env or self.env)
        self.addCleanup(process.stop)
        return process

    def helper(self):
        helper = HelperProcess(self.env, HELPER, run_as=self.session.user_argv).start()
        self.addCleanup(helper.kill)
        return helper


class FakeInputPasteTest(KwinTest):
    GRANTED = ("driver", "helper")

    def test_each_field_gets_exactly_our_text_on_control_v(self):
        for name, (script, env) in FIELDS.items():
            with self.subTest(name):
                field = self.line_process(["/usr/bin/python3", script, "dictation-field"],
                                          dict(self.env, NO_AT_BRIDGE="1", **env))
                self.assertEqual(json.loads(field.next_line()), {"ready": True}, field.stderr)
                driver = self.driver_with_our_text()
                self.assertEqual(self.paste(driver), {"ok": True, "shortcut": "Ctrl+V"})
                # The text comes in one insertion, so the first change is the whole paste: no stray "v".
                self.assertEqual(json.loads(field.next_line()), {"text": TEXT})
                # A second paste types the same keys again with the fake input kept since.
                self.assertEqual(self.paste(driver), {"ok": True, "shortcut": "Ctrl+V"})
                self.assertEqual(json.loads(field.next_line()), {"text": TEXT + TEXT})
                driver.stop()
                field.stop()

    def test_the_helper_takes_kwins_fake_input_and_is_trusted(self):
        helper = self.helper()
        self.assertTrue(helper.wait_for("ready")["accessibility"])
        helper.wait_for_log("фокус —")
        self.assertIn("рабочий стол: доступ к вводу — KWin fake input", helper.log_lines())
        self.assertIn("рабочий стол: вставка — KWin fake input", helper.log_lines())
        self.assertIn("рабочий стол: буфер обмена — Wayland data control", helper.log_lines())


class WithoutTheGrantTest(KwinTest):
    """KWin started with no desktop entry for the helper, as before the package was installed or
    until the user logs in again."""

    def test_nothing_is_typed_and_the_helper_says_what_to_do_and_leaves_the_text_copied(self):
        self.assertEqual(self.paste(self.driver_with_our_text()), {"error": "no virtual keyboard"})
        helper = self.helper()
        self.assertFalse(helper.wait_for("ready")["accessibility"])
        helper.wait_for_log("фокус —")
        self.assertIn("рабочий стол: доступ к вводу — KWin fake input", helper.log_lines())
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
                                capture_output=True, timeout=WAIT)
        self.assertEqual(pasted.stdout.decode(), TEXT)


if __name__ == "__main__":
    unittest.main()
