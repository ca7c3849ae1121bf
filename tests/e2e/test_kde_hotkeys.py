#!/usr/bin/python3
"""Hotkeys of the shipped helper through KDE's KGlobalAccel: the real kglobalaccel5 daemon on a
headless X11 session, keys pressed on the X server, combinations that another program holds
there, and nothing of the helper's left in KGlobalAccel once it has exited or suspended its
hotkeys."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_process import taken, without_desktop  # noqa: E402
from kglobalaccel_client import ALT, ALT_SHIFT_SPACE, ALT_SPACE, HELPER, KGlobalAccel  # noqa: E402
from test_linux_hotkeys import DesktopTestCase, option_hotkey  # noqa: E402

OURS = {"hotkey-1": [ALT_SPACE], "hotkey-2": [ALT_SHIFT_SPACE]}  # the default record and transcripts hotkeys
HOLDER = "test-holder"


class KGlobalAccelTestCase(DesktopTestCase):
    parts = {"x", "dbus", "kglobalaccel", "sound"}

    def setUp(self):
        super().setUp()
        self.kga = KGlobalAccel(self.session.env)
        self.addCleanup(self.kga.close)

    def start_ready_helper(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        helper.wait_for_log("рабочий стол: хоткеи — KGlobalAccel")
        return helper

    def settle(self, helper):
        """Waits until the helper has handled everything sent before."""
        helper.send({"type": "permissions"})
        helper.wait_for("permissions")


class KGlobalAccelHotkeysTest(KGlobalAccelTestCase):
    def test_alt_space_starts_a_recording_and_exit_leaves_nothing_of_ours(self):
        helper = self.start_ready_helper()
        self.assertEqual(self.kga.held(HELPER), OURS)
        self.assertEqual(self.kga.titles(HELPER),
                         {("Помощник диктовки", "Диктовка"), ("Помощник диктовки", "Все транскрибации")})
        self.press("alt+space")
        outcome, detail = helper.wait_recording_attempt()
        self.assertEqual(outcome, "started", detail)
        helper.send({"type": "quit"})
        self.assertEqual(helper.wait_exit(), 0)
        self.assertEqual(self.kga.held(HELPER), {})
        for action, combination in (("a", ALT_SPACE), ("b", ALT_SHIFT_SPACE)):
            self.addCleanup(self.kga.release, HOLDER, action)
            self.assertEqual(self.kga.take(HOLDER, action, combination), [combination])

    def test_a_held_hotkey_is_one_press(self):
        # KGlobalAccel reports every repeat as a press of its own.
        self.assert_a_held_hotkey_is_one_press(self.start_ready_helper())

    def test_suspended_hotkeys_leave_kglobalaccel_until_the_next_config(self):
        helper = self.start_ready_helper()
        helper.send({"type": "suspend_hotkeys"})
        self.settle(helper)
        self.assertEqual(self.kga.held(HELPER), {})
        helper.send({"type": "config", "config": {}})
        self.settle(helper)
        self.assertEqual(self.kga.held(HELPER), OURS)
        self.press("alt+shift+space")
        self.assertEqual(helper.events_until("open_transcripts"), [{"type": "open_transcripts"}])

    # The layouts, the macOS key code of the record hotkey with Option, the combination KGlobalAccel
    # gets, and the keys that xdotool presses it by. Under an active Cyrillic group xdotool types a
    # Latin letter on a spare key code of its own, so that row is not pressed.
    MOVES = [
        ("us", 2, ALT | ord("D"), "alt+d"),
        ("de", 16, ALT | ord("Z"), "alt+z"),  # the key in the Y position types Z there
        ("ru,us", 12, ALT | ord("Q"), None),  # the Latin name while the Cyrillic group is active
    ]

    def test_a_changed_hotkey_moves_to_the_key_in_that_position_and_the_other_stays(self):
        helper = self.start_ready_helper()
        for layouts, mac_key, combination, keys in self.MOVES:
            with self.subTest(layouts=layouts, key=mac_key):
                self.set_layouts(layouts)
                helper.send(option_hotkey(mac_key))
                self.settle(helper)
                self.assertEqual(self.kga.held(HELPER), {"hotkey-1": [combination], "hotkey-2": [ALT_SHIFT_SPACE]})
                if not keys:
                    continue
                self.press(keys)
                outcome, detail = helper.wait_recording_attempt()
                self.assertEqual(outcome, "started", detail)
                helper.send({"type": "toggle"})
                stopped = helper.next_event()
                self.assertIn(stopped["type"], ("cancelled", "audio_ready"), stopped)


class KGlobalAccelTakenTest(KGlobalAccelTestCase):
    def test_a_combination_another_program_holds_is_taken_and_stays_its_own(self):
        self.addCleanup(self.kga.release, HOLDER, "record")
        self.assertEqual(self.kga.take(HOLDER, "record", ALT_SPACE), [ALT_SPACE])
        helper = self.start_helper(self.session)
        self.assertEqual(without_desktop(helper.events_until("ready")),
                         [{"type": "warning", "message": taken("Alt+Пробел")}, {"type": "ready", "accessibility": True}])
        self.assertEqual(self.kga.held(HELPER), {"hotkey-2": [ALT_SHIFT_SPACE]})
        self.assertEqual(self.kga.held(HOLDER), {"record": [ALT_SPACE]})


if __name__ == "__main__":
    unittest.main()
