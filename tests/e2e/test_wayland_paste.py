#!/usr/bin/python3
"""The paste keystroke on a headless sway, typed by the virtual keyboard into real Wayland
programs: a GTK 3 field (a native Wayland window), which pastes on Control+V, and the foot
terminal, which pastes on Control+Shift+V. Our text is on the data-control clipboard as the helper
puts it there; each target reports what it received. Every wait is on an answer or an event."""
import json
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from desktop_session import DesktopSession, wait_until  # noqa: E402
from line_process import LineProcess  # noqa: E402
from paste_driver import DRIVER, TEXT, PasteDriver  # noqa: E402
from wayland_keyboard import KEY_LEFTALT, WaylandKeyboard  # noqa: E402

HELPER = os.environ.get("HELPER", "")
GTK_ENTRY = os.path.join(HERE, "..", "wayland", "gtk_entry.py")
WAIT = 30.0


class WaylandPasteTest(PasteDriver, unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if not DRIVER:
            raise unittest.SkipTest("WAYLAND_DRIVER is not set")
        if not shutil.which("sway"):
            raise unittest.SkipTest("sway is not installed")
        cls.session = DesktopSession(parts={"sway"})
        cls.session.start()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.env = dict(self.session.env)
        self.started = []
        self.addCleanup(self.stop_started)

    def stop_started(self):
        for process in reversed(self.started):
            if isinstance(process, LineProcess):
                process.stop()
            elif process.poll() is None:
                process.kill()
                process.wait()

    def line_process(self, argv, env=None):
        process = LineProcess(argv, env or self.env)
        self.started.append(process)
        return process

    def focused_app(self):
        def find(node):
            if node.get("focused"):
                return node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = find(child)
                if found:
                    return found
            return None
        return (find(self.session.swaymsg("-t", "get_tree")) or {}).get("app_id")

    def gtk_field(self):
        env = dict(self.env, GDK_BACKEND="wayland", NO_AT_BRIDGE="1")
        field = self.line_process(["/usr/bin/python3", GTK_ENTRY, "dictation-field"], env)
        self.assertEqual(json.loads(field.next_line()), {"ready": True}, field.stderr)
        wait_until(lambda: self.focused_app() == "dictation-field", WAIT, "the field focused")
        return field

    def test_a_gtk_field_gets_exactly_our_text_on_control_v(self):
        field = self.gtk_field()
        driver = self.driver_with_our_text()
        self.assertEqual(self.paste(driver), {"ok": True, "shortcut": "Ctrl+V"})
        # The text comes in one insertion, so the first change is the whole paste: no stray "v".
        self.assertEqual(json.loads(field.next_line()), {"text": TEXT})
        # A second paste types the same keys again on the keyboard kept since.
        self.assertEqual(self.paste(driver), {"ok": True, "shortcut": "Ctrl+V"})
        self.assertEqual(json.loads(field.next_line()), {"text": TEXT + TEXT})

    def test_an_alt_the_user_still_holds_on_another_keyboard_does_not_join_the_paste(self):
        # The helper types without waiting for the user's keys: the compositor gives the field the
        # modifiers of the keyboard that typed, and Control+Alt+V would paste nothing.
        field = self.gtk_field()
        driver = self.driver_with_our_text()
        with WaylandKeyboard(self.env) as hand:
            hand.hold([KEY_LEFTALT])
            self.assertEqual(self.paste(driver), {"ok": True, "shortcut": "Ctrl+V"})
            self.assertEqual(json.loads(field.next_line()), {"text": TEXT})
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
        foot = subprocess.Popen(["foot", "--app-id=foot", "sh", "-c", script], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started.append(foot)
        wait_until(lambda: os.path.exists(ready) and self.focused_app() == "foot", WAIT, "foot focused and raw")
        driver = self.driver_with_our_text()
        self.assertEqual(self.paste(driver), {"ok": True, "shortcut": "Ctrl+Shift+V"})
        wait_until(lambda: os.path.exists(received), WAIT, "the pasted bytes read in foot")
        with open(received, "rb") as f:
            self.assertEqual(f.read().decode(), TEXT)

    def test_the_helper_pastes_with_the_virtual_keyboard_on_sway(self):
        if not HELPER:
            self.skipTest("HELPER is not set")
        helper = self.line_process([HELPER])
        said = lambda words: any(line and words in line for line in helper.stderr)  # noqa: E731
        wait_until(lambda: said("фокус —"), WAIT, "every service chosen")
        self.assertTrue(said("доступ к вводу — Wayland virtual keyboard"), helper.stderr)
        self.assertTrue(said("вставка — Wayland virtual keyboard"), helper.stderr)
        helper.stop()
        self.assertEqual(helper.proc.returncode, 0, helper.stderr)


if __name__ == "__main__":
    unittest.main()
