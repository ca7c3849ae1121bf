#!/usr/bin/python3
"""The shipped helper on a real headless desktop, driven as its parent drives it: start-up and
`ready`, the permission and device answers, and every way the process ends."""
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_process import HelperTestCase, SharedSessionTestCase, without_desktop  # noqa: E402
from desktop_session import DesktopSession  # noqa: E402

DESKTOP = {"x", "dbus", "a11y", "wm", "sound"}
# An X11 session: every service is X11's, the capsule a Qt window on it.
X11_DESKTOP = dict({c: {"backend": "X11", "works": True} for c in ("hotkeys", "paste", "clipboard", "focus")},
                   indicator={"backend": "Qt", "works": True})
WITHOUT_XTEST = {"backend": "X11", "works": False, "needs": "setting",
                 "message": "Дисплей не принимает нажатий от программ: нет XTEST. Как его включить — покажу."}
END_OF_INPUT_LOG = "stdin закрыт — главный процесс завершился, выходим"
TAKEN_ALT_SPACE = ("Сочетание Alt+Пробел уже занято другим приложением или системой. "
                   "Выберите другое в настройках.")
DEFAULT_MICROPHONE = "Системный микрофон по умолчанию"


class StartupTest(HelperTestCase):
    def test_ready_and_permissions_follow_the_displays_xtest(self):
        for xtest in (True, False):
            with self.subTest(xtest=xtest), DesktopSession(parts=DESKTOP, xtest=xtest) as session:
                helper = self.start_helper(session)
                desktop = X11_DESKTOP if xtest else dict(X11_DESKTOP, paste=WITHOUT_XTEST)
                self.assertEqual(helper.events_until("ready"),
                                 [{"type": "ready", "accessibility": xtest, "desktop": desktop}])
                helper.send({"type": "permissions"})
                self.assertEqual(helper.wait_for("permissions"),
                                 {"type": "permissions", "accessibility": xtest, "desktop": desktop})
                helper.wait_for_log(f"хелпер запущен, Универсальный доступ: {str(xtest).lower()}")

    def test_a_default_hotkey_held_by_another_client_warns_before_ready(self):
        # The stock openbox configuration binds Alt+Space to its window menu.
        with DesktopSession(parts=DESKTOP, stock_wm=True) as session:
            helper = self.start_helper(session)
            self.assertEqual(without_desktop(helper.events_until("ready")),
                             [{"type": "warning", "message": TAKEN_ALT_SPACE},
                              {"type": "ready", "accessibility": True}])
            helper.wait_for_log("хоткей: " + TAKEN_ALT_SPACE)


class AnswersTest(SharedSessionTestCase):
    def test_devices_lists_the_virtual_microphone_and_no_monitor(self):
        helper = self.start_helper(self.session)
        self.assertEqual(without_desktop(helper.events_until("ready")), [{"type": "ready", "accessibility": True}])
        helper.send({"type": "list_devices"})
        devices = helper.wait_for("devices")
        self.assertEqual(devices["defaultTitle"], DEFAULT_MICROPHONE)
        self.assertIsInstance(devices["items"], list)
        for item in devices["items"]:
            self.assertEqual(set(item), {"uid", "name"})
            self.assertIsInstance(item["uid"], str)
            self.assertIsInstance(item["name"], str)
            self.assertFalse(item["uid"].endswith(".monitor"), "a monitor is not a microphone")
        self.assertIn({"uid": "vmic", "name": "VirtualMicrophone"}, devices["items"])

    def test_malformed_lines_get_no_answer_and_break_nothing(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        for line in ('{"type": 5}', "[1, 2]", "not json", '{"type": "no_such_command"}', '{}', '"permissions"'):
            helper.send_raw(line)
        helper.send({"type": "permissions"})
        self.assertEqual(without_desktop([helper.next_event()]), [{"type": "permissions", "accessibility": True}])


class EndingTest(SharedSessionTestCase):
    """Every ending takes the normal termination path and exits 0."""

    ENDINGS = [
        ("end of input", lambda helper: helper.close_stdin()),
        ("quit", lambda helper: helper.send({"type": "quit"})),
        ("SIGTERM", lambda helper: helper.signal(signal.SIGTERM)),
        ("SIGINT", lambda helper: helper.signal(signal.SIGINT)),
        ("SIGHUP", lambda helper: helper.signal(signal.SIGHUP)),
    ]

    def test_each_ending_exits_zero(self):
        for name, end in self.ENDINGS:
            with self.subTest(name):
                helper = self.start_helper(self.session)
                helper.wait_for("ready")
                end(helper)
                self.assertEqual(helper.wait_exit(), 0)
                self.assertEqual(helper.remaining_events(), [])
                self.assertEqual(END_OF_INPUT_LOG in helper.log_lines(), name == "end of input")

    def test_each_ending_stops_a_running_recording_through_the_stop_path(self):
        for name, end in self.ENDINGS:
            with self.subTest(name):
                helper = self.start_helper(self.session)
                helper.wait_for("ready")
                helper.send({"type": "toggle"})
                self.wait_for_recording(helper)
                end(helper)
                self.assertEqual(helper.wait_exit(), 0)
                after = [event["type"] for event in helper.remaining_events()]
                self.assertEqual(len(after), 1, after)
                self.assertIn(after[0], ("cancelled", "audio_ready"))

    def wait_for_recording(self, helper):
        outcome, detail = helper.wait_recording_attempt()
        self.assertEqual(outcome, "started", detail)

if __name__ == "__main__":
    unittest.main()
