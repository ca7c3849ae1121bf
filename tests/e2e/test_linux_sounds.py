#!/usr/bin/python3
"""The three feedback sounds on a real sound server (PulseAudio, or PipeWire with
DESKTOP_SESSION_SOUND_SERVER=pipewire): each plays on a short stream of its own that closes itself,
and what reaches the speakers tells the three apart."""
import array
import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from desktop_session import DesktopSession  # noqa: E402
from line_process import LineProcess, wait_until  # noqa: E402

DRIVER = os.environ["LINUXUI_DRIVER"]
RATE = 16000


def bursts(samples, threshold=300, gap=RATE // 10):
    """The stretches of sound, split where the signal stays quiet for `gap` samples."""
    found, start, quiet = [], None, 0
    for i, value in enumerate(samples):
        if abs(value) > threshold:
            if start is None:
                start = i
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet >= gap:
                found.append(samples[start:i - quiet + 1])
                start, quiet = None, 0
    if start is not None:
        found.append(samples[start:])
    return found


def pitch(burst):
    """Frequency from zero crossings, enough to tell a tick from a buzz."""
    crossings = sum(1 for a, b in zip(burst, burst[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / (len(burst) / RATE)


class SoundsTest(unittest.TestCase):
    def setUp(self):
        self.session = DesktopSession(parts={"sound"}).start()
        self.env = dict(self.session.env, QT_QPA_PLATFORM="offscreen")
        self.driver = LineProcess([DRIVER], self.env)
        self.driver.expect("ready")

    def tearDown(self):
        self.driver.stop()
        self.session.stop()

    def our_streams(self):
        listing = subprocess.run(["pactl", "list", "sink-inputs"], env=self.env, check=True,
                                 capture_output=True, text=True).stdout
        pid = f'application.process.id = "{self.driver.proc.pid}"'
        return [block for block in listing.split("Sink Input #")[1:] if pid in block]

    def test_each_sound_plays_on_its_own_event_stream_and_the_three_differ(self):
        capture_path = self.session.path("speakers.raw")
        capture = subprocess.Popen(["parec", "--device=speakers.monitor", "--raw", "--format=s16le",
                                    f"--rate={RATE}", "--channels=1", "--latency-msec=20", capture_path],
                                   env=self.env)
        try:
            for name in ("started", "stopped", "failed"):
                self.assertEqual(self.driver.ask(f"sound {name}"), "ok")
                wait_until(f"{name} to start", lambda: self.our_streams())
                self.assertIn('media.role = "event"', self.our_streams()[0])
                wait_until(f"{name} to end and close its stream", lambda: not self.our_streams())
                time.sleep(0.3)  # a gap on the recording between two sounds, not an assertion
        finally:
            capture.terminate()
            capture.wait()
        with open(capture_path, "rb") as f:
            samples = array.array("h", f.read())
        heard = bursts(samples)
        self.assertEqual(len(heard), 3, f"{len(heard)} sounds heard")
        tink, pop, basso = (pitch(b) for b in heard)
        self.assertGreater(tink, 1500)
        self.assertGreater(tink, pop)
        self.assertGreater(pop, basso)
        self.assertGreater(len(heard[2]), len(heard[0]), "the error sound is the long one")


if __name__ == "__main__":
    unittest.main()
