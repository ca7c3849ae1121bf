#!/usr/bin/python3
"""A hundred dictations of every outcome with the shipped helper on the headless desktop: the
helper's descriptors, memory and temporary files must not grow with them."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_process import SharedSessionTestCase  # noqa: E402
from proc_figures import resident_kib  # noqa: E402

DICTATIONS = 100
WARM_UP = 10


def descriptors(pid):
    """What each open descriptor refers to."""
    links = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            links.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass  # closed while we looked
    return links


def lasting_descriptors(pid):
    """The fewest descriptors seen over a few seconds: a stream or request still closing is no leak."""
    samples = []
    for _ in range(6):
        samples.append(descriptors(pid))
        time.sleep(0.5)
    return min(samples, key=len)


class Soak(SharedSessionTestCase):
    parts = {"x", "dbus", "a11y", "wm", "sound", "field"}

    def audio_files(self):
        return [n for n in os.listdir(self.session.env["XDG_RUNTIME_DIR"]) if n.startswith("ov-dictation-")]

    def test_a_hundred_dictations_leave_nothing_behind(self):
        tone = self.session.path("soak-tone.wav")
        subprocess.run(["sox", "-n", "-r", "16000", "-c", "1", tone, "synth", "1200", "sine", "300", "vol", "0.3"],
                       check=True)
        self.session.spawn("soak-mic", ["paplay", "--device=micfeed", tone])
        self.session.field_command("focus")
        self.session.wait_field(lambda f: f["focused"])
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        pid = helper.proc.pid

        def dictate(i):
            outcome = ("pasted", "copied", "cancelled", "error")[i % 4]
            helper.send({"type": "config", "config": {"autoPaste": outcome != "copied", "sounds": False}})
            helper.send({"type": "toggle"})
            helper.wait_for("recording_started")
            if outcome != "cancelled":
                time.sleep(0.5)
            helper.send({"type": "toggle"})
            if outcome == "cancelled":
                self.assertEqual(helper.wait_for("cancelled")["reason"], "Запись слишком короткая")
                return
            helper.wait_for("audio_ready")
            if outcome == "error":
                helper.send({"type": "error", "message": "Сбой"})
                return
            helper.send({"type": "result", "text": f"диктовка {i} "})
            self.assertEqual(helper.wait_for("inserted")["ok"], outcome == "pasted")
            if outcome == "pasted":
                time.sleep(1.0)  # the toggle is refused until the user's clipboard is back, 600 ms on

        def settled():
            return lasting_descriptors(pid), resident_kib(pid)

        for i in range(WARM_UP):
            dictate(i)
        fds_before, rss_before = settled()
        for i in range(WARM_UP, DICTATIONS):
            dictate(i)
        fds_after, rss_after = settled()

        self.assertEqual(self.audio_files(), [])
        # A library may open a descriptor of its own once, late (a worker thread's wake-up); a leak
        # per dictation, or per few, would show as dozens.
        self.assertLessEqual(len(fds_after), len(fds_before) + 2,
                             f"descriptors grew: {sorted(fds_after)} from {sorted(fds_before)}")
        # Glyph caches and the like settle in the warm-up; a leak per dictation would show here.
        self.assertLess(rss_after - rss_before, 4 * 1024, f"resident memory grew from {rss_before} KiB")


if __name__ == "__main__":
    unittest.main(verbosity=2)
