#!/usr/bin/python3
"""What the indicator capsule costs: the shipped helper's CPU while recording (dot and level bars
moving) and while the capsule shows `transcribing` (the spinner), on a headless desktop, for the
whole process and for its main thread, where the capsule is drawn. Prints figures; asserts nothing.

    bench/desktop/capsule_figures.py build/dev/src/platform/linux/dictation-helper [--compositor]
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from helper_process import HelperProcess  # noqa: E402  (puts tools/ on the path)
from desktop_session import DesktopSession  # noqa: E402

SECONDS = 10


def run_seconds(pid):
    """Time on a CPU of each thread, to the nanosecond (the scheduler's own count, finer than the
    clock ticks of /proc/PID/stat): the main thread's and all threads' together."""
    threads = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                threads[int(task)] = int(stat.read().split()[0]) / 1e9
        except OSError:
            pass  # a thread that ended meanwhile
    return sum(threads.values()), threads.get(pid, 0.0)


def measure(pid, seconds=SECONDS):
    """Per cent of one core, whole process and main thread, over `seconds`."""
    began, (process_before, main_before) = time.monotonic(), run_seconds(pid)
    time.sleep(seconds)
    elapsed = time.monotonic() - began
    process_after, main_after = run_seconds(pid)
    return 100 * (process_after - process_before) / elapsed, 100 * (main_after - main_before) / elapsed


def main():
    binary = os.path.abspath(sys.argv[1])
    compositor = "--compositor" in sys.argv[2:]
    parts = {"x", "dbus", "a11y", "wm", "sound", "tray", "field"} | ({"compositor"} if compositor else set())
    with DesktopSession(parts=parts) as session:
        # The microphone hears a tone that swells and fades, as speech does, so the bars move.
        voice = session.path("voice.wav")
        subprocess.run(["sox", "-n", "-r", "16000", "-c", "1", voice, "synth", "120", "sine", "440",
                        "tremolo", "3", "90", "vol", "0.3"], check=True)
        session.spawn("mic-feed", ["paplay", "--device=micfeed", voice])
        with HelperProcess(session.env, binary) as helper:
            helper.wait_for("ready")
            time.sleep(2)  # start-up work settles
            pid = helper.proc.pid
            idle = measure(pid, 5)
            helper.send({"type": "toggle"})
            helper.wait_for("recording_started")
            time.sleep(1)  # the capsule is up and the recorder runs
            recording = measure(pid)
            helper.send({"type": "toggle"})
            helper.wait_for("audio_ready")
            time.sleep(1)
            transcribing = measure(pid)
            helper.close_stdin()
            helper.wait_exit()

    desktop = "with a compositor" if compositor else "without a compositor"
    print(f"capsule CPU, per cent of one core, whole process / main thread, {desktop}, {SECONDS} s each:")
    for name, (process, main_thread) in (("idle (no capsule)", idle), ("recording", recording),
                                         ("transcribing", transcribing)):
        print(f"  {name:18} {process:5.2f} % / {main_thread:5.2f} %")


if __name__ == "__main__":
    main()
