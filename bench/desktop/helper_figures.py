#!/usr/bin/python3
"""Figures of the shipped helper on a headless desktop: time from start to `ready`, from Alt+Space to
`recording_started`, resident memory idle and while recording, and wake-ups per second while idle.
Prints figures; asserts nothing.

    bench/desktop/helper_figures.py build/dev/src/platform/linux/dictation-helper
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from helper_process import HelperProcess  # noqa: E402  (puts tools/ on the path)
from desktop_session import DesktopSession  # noqa: E402
from proc_figures import proportional_kib, status_kib  # noqa: E402

STARTS = 15
PRESSES = 15
IDLE_SECONDS = 10


def context_switches(pid):
    """Every switch of every thread: each one is a wake-up of the process."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def hotkey_latencies(session, binary):
    """Alt+Space to `recording_started` as the parent reads it, counted from xdotool's start, and
    xdotool's own time to press a key that nobody takes, which the first figure holds too."""
    xdotool_alone = []
    for _ in range(PRESSES):
        began = time.monotonic()
        subprocess.run(["xdotool", "key", "shift"], env=session.env, check=True)
        xdotool_alone.append((time.monotonic() - began) * 1000)
    latencies = []
    with HelperProcess(session.env, binary) as helper:
        helper.wait_for("ready")
        time.sleep(1)  # start-up work settles
        for _ in range(PRESSES):
            began = time.monotonic()
            press = subprocess.Popen(["xdotool", "key", "alt+space"], env=session.env)
            helper.wait_for("recording_started")
            latencies.append((time.monotonic() - began) * 1000)
            press.wait()
            subprocess.run(["xdotool", "key", "alt+space"], env=session.env, check=True)
            # The microphone hears silence: the helper cancels, or hands over what it heard.
            while (event := helper.next_event(30))["type"] not in ("cancelled", "audio_ready"):
                pass
            if event["type"] == "audio_ready":
                helper.send({"type": "error", "message": "Сбой"})
            time.sleep(0.5)
        helper.close_stdin()
        helper.wait_exit()
    return latencies, xdotool_alone


def main():
    binary = os.path.abspath(sys.argv[1])
    with DesktopSession(parts={"x", "dbus", "a11y", "wm", "sound", "tray", "field"}) as session:
        starts = []
        for _ in range(STARTS):
            began = time.monotonic()
            with HelperProcess(session.env, binary) as helper:
                helper.wait_for("ready")
                starts.append((time.monotonic() - began) * 1000)
                helper.close_stdin()
                helper.wait_exit()

        with HelperProcess(session.env, binary) as helper:
            helper.wait_for("ready")
            time.sleep(2)  # start-up work settles
            pid = helper.proc.pid
            idle_rss = status_kib(pid, "VmRSS")
            idle_pss = proportional_kib(pid)
            idle_anon = status_kib(pid, "RssAnon")
            before = context_switches(pid)
            time.sleep(IDLE_SECONDS)
            wakeups = (context_switches(pid) - before) / IDLE_SECONDS
            helper.send({"type": "toggle"})
            helper.wait_for("recording_started")
            time.sleep(3)
            recording_rss = status_kib(pid, "VmRSS")
            recording_pss = proportional_kib(pid)
            helper.send({"type": "toggle"})
            helper.close_stdin()
            helper.wait_exit()

        presses, xdotool_alone = hotkey_latencies(session, binary)

    print(f"start to ready: median {statistics.median(starts):.1f} ms, min {min(starts):.1f} ms, "
          f"max {max(starts):.1f} ms over {STARTS} starts (target <= 80 ms)")
    print(f"Alt+Space to recording_started: median {statistics.median(presses):.1f} ms, max {max(presses):.1f} ms "
          f"over {PRESSES} presses, xdotool's own start and press included (median {statistics.median(xdotool_alone):.1f}"
          f" ms alone) (target <= 25 ms)")
    print(f"resident memory: idle {idle_rss / 1024:.1f} MiB, recording {recording_rss / 1024:.1f} MiB "
          f"(target <= 35 MiB)")
    print(f"  of which our own (anonymous) idle {idle_anon / 1024:.1f} MiB; proportional set idle "
          f"{idle_pss / 1024:.1f} MiB, recording {recording_pss / 1024:.1f} MiB")
    print(f"wake-ups while idle: {wakeups:.2f} per second over {IDLE_SECONDS} s (target 0)")


if __name__ == "__main__":
    main()
