#!/usr/bin/python3
"""The trigger a desktop's key binding runs: `dictation-helper --toggle` and `--history` reach the
running shipped helper over the session bus and act as its two hotkeys do."""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from helper_process import TIMEOUT, DesktopSession, HelperTestCase, helper_binary  # noqa: E402

NOT_RUNNING = "dictation-helper: помощник диктовки не запущен\n"
NO_BUS = "dictation-helper: нет сеансовой шины D-Bus — не найти помощник диктовки\n"
OWNED = "триггер: команды --toggle и --history приходят по сеансовой шине"
QUEUED = "у другого запущенного помощника — команды --toggle и --history достаются ему"


class TriggerTest(HelperTestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = DesktopSession(parts={"dbus", "sound"}).start()
        cls.speech = cls.session.path("speech.wav")
        subprocess.run(["espeak-ng", "-w", cls.speech, "Dictation started from a key binding."], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def trigger(self, option, env=None):
        """Runs the command as a key binding would: the session bus and nothing else. The display
        it names does not exist, so a command that reached for it would fail."""
        if env is None:
            env = {"PATH": "/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS": self.session.env["DBUS_SESSION_BUS_ADDRESS"],
                   "DISPLAY": ":4999", "QT_QPA_PLATFORM": "xcb", "PULSE_SERVER": "unix:/nonexistent"}
        run = subprocess.run([helper_binary(), option], env=env, capture_output=True, text=True, timeout=TIMEOUT)
        return run.returncode, run.stdout, run.stderr

    def ready_helper(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        return helper

    def test_toggle_records_and_stops_and_history_asks_for_the_list_while_the_hotkeys_are_suspended_too(self):
        helper = self.ready_helper()
        helper.wait_for_log(OWNED)
        self.assertEqual(self.trigger("--toggle"), (0, "", ""))
        self.assertEqual(helper.wait_recording_attempt()[0], "started")
        subprocess.run(["paplay", "--device=micfeed", self.speech], env=self.session.env, check=True)

        # The parent suspends the hotkeys while it records a combination; the user's own command
        # still works, as the parent's `toggle` and the tray's entries do.
        helper.send({"type": "suspend_hotkeys"})
        self.assertEqual(self.trigger("--toggle"), (0, "", ""))
        audio = helper.wait_for("audio_ready")
        self.assertGreater(audio["duration"], 0.4)
        self.assertTrue(os.path.exists(audio["path"]))
        self.assertEqual(self.trigger("--history"), (0, "", ""))
        helper.wait_for("open_transcripts")

    def test_without_a_helper_the_command_says_so_and_fails(self):
        bare = {"PATH": "/usr/bin:/bin"}
        rows = [("no helper on the bus", None, NOT_RUNNING), ("no session bus", bare, NO_BUS)]
        for name, env, line in rows:
            for option in ("--toggle", "--history"):
                with self.subTest(name, option=option):
                    self.assertEqual(self.trigger(option, env), (1, "", line))

    def test_a_second_helper_leaves_the_trigger_to_the_first_and_takes_it_once_that_one_ends(self):
        first = self.ready_helper()
        first.wait_for_log(OWNED)
        second = self.ready_helper()
        second.wait_for_log(QUEUED)
        self.assertEqual(self.trigger("--toggle"), (0, "", ""))
        self.assertEqual(first.wait_recording_attempt()[0], "started")
        second.send({"type": "permissions"})
        second.wait_for("permissions")

        first.send({"type": "quit"})
        self.assertEqual(first.wait_exit(), 0)
        second.wait_for_log(OWNED)
        self.assertEqual(self.trigger("--toggle"), (0, "", ""))
        self.assertEqual(second.wait_recording_attempt()[0], "started")
        self.assertEqual([e["type"] for e in second.seen].count("recording_started"), 1,
                         "the first toggle reached the second helper too")


if __name__ == "__main__":
    unittest.main()
