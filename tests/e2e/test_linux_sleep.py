#!/usr/bin/python3
"""Sleep on the real layer: logind's PrepareForSleep on a private system bus, with a stand-in
for logind that hands out delay inhibitors."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from desktop_session import DesktopSession  # noqa: E402
from helper_process import HelperProcess  # noqa: E402
from line_process import LineProcess  # noqa: E402

DRIVER = os.environ["LINUXUI_DRIVER"]
STANDIN = os.path.join(os.path.dirname(__file__), "logind_standin.py")


def released_after_sleep(logind):
    """The stand-in's "released" lines among the two it prints after a "sleep" ("sent" is the other)."""
    lines = [logind.next_line(), logind.next_line()]
    assert "sent" in lines, lines
    return [line for line in lines if line.startswith("released")]


class PrivateSystemBus:
    def __init__(self, directory):
        socket = os.path.join(directory, "system_bus")
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                        f"--address=unix:path={socket}", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.daemon.stdout.readline().strip()
        self.daemon.stdout.close()

    def stop(self):
        self.daemon.terminate()
        self.daemon.wait()


class SleepTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.bus = PrivateSystemBus(self.dir.name)
        self.env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.bus.address, QT_QPA_PLATFORM="offscreen")
        self.processes = []

    def tearDown(self):
        for process in reversed(self.processes):
            process.stop()
        self.bus.stop()
        self.dir.cleanup()

    def start(self, argv, env=None):
        process = LineProcess(argv, env or self.env)
        self.processes.append(process)
        return process

    def test_sleep_runs_the_handler_under_a_delay_inhibitor_taken_again_after_resume(self):
        logind = self.start(["/usr/bin/python3", STANDIN])
        logind.expect("ready")
        driver = self.start([DRIVER])
        driver.expect("ready")
        self.assertEqual(driver.ask("watch-sleep"), "ok")
        self.assertEqual(logind.next_line(), "inhibit sleep delay")

        logind.send("sleep")
        handled = driver.next_event().split()
        self.assertEqual(handled[0], "will-sleep")
        released = released_after_sleep(logind)
        self.assertEqual(len(released), 1)
        self.assertLess(int(handled[1]), int(released[0].split()[1]), "the inhibitor went before the handler ran")

        logind.send("wake")
        logind.expect("sent")
        self.assertEqual(logind.next_line(), "inhibit sleep delay")
        self.assertEqual(driver.ask("players"), "[]", "the driver stays responsive")

    def test_without_logind_nothing_happens_and_nothing_breaks(self):
        driver = self.start([DRIVER])
        driver.expect("ready")
        self.assertEqual(driver.ask("watch-sleep"), "ok")
        self.assertEqual(driver.ask("players"), "[]")

    def test_without_a_system_bus_nothing_happens_and_nothing_breaks(self):
        env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={self.dir.name}/no_such_bus")
        driver = self.start([DRIVER], env)
        driver.expect("ready")
        self.assertEqual(driver.ask("watch-sleep"), "ok")
        self.assertEqual(driver.ask("players"), "[]")


class HelperSleepTest(unittest.TestCase):
    """The shipped helper going to sleep in the middle of a dictation hands its audio over."""

    def setUp(self):
        self.session = DesktopSession(parts={"dbus", "sound"}).start()
        self.addCleanup(self.session.stop)
        self.bus = PrivateSystemBus(self.session.path())
        self.addCleanup(self.bus.stop)
        self.env = dict(self.session.env, DBUS_SYSTEM_BUS_ADDRESS=self.bus.address)
        self.logind = LineProcess(["/usr/bin/python3", STANDIN], self.env)
        self.addCleanup(self.logind.stop)
        self.logind.expect("ready")
        self.speech = self.session.path("speech.wav")
        subprocess.run(["espeak-ng", "-w", self.speech, "The machine goes to sleep while I dictate."], check=True)

    def test_sleep_during_a_recording_stops_it_and_hands_the_audio_over(self):
        helper = HelperProcess(self.env).start()
        self.addCleanup(helper.kill)
        helper.wait_for("ready")
        self.assertEqual(self.logind.next_line(), "inhibit sleep delay")
        helper.send({"type": "toggle"})
        self.assertEqual(helper.wait_recording_attempt()[0], "started")
        subprocess.run(["paplay", "--device=micfeed", self.speech], env=self.env, check=True)
        self.logind.send("sleep")
        audio = helper.wait_for("audio_ready")
        self.assertGreater(audio["duration"], 0.4)
        self.assertTrue(os.path.exists(audio["path"]))
        self.assertEqual(len(released_after_sleep(self.logind)), 1)


if __name__ == "__main__":
    unittest.main()
