#!/usr/bin/python3
"""The paste's cost of what the user's clipboard holds, in one run on a headless X desktop: a short
text, a 4K screenshot held by a GTK program (18 image types, each encoded when asked for), and an
owner whose image is an INCR transfer that never ends. For each, whole dictations into the GTK
field: the time from our `result` to the text in the field and to `inserted`, the helper's peak
resident memory, its resident memory once the clipboard is back, and the log's lines about the
clipboard. Prints figures; asserts nothing.

    bench/desktop/clipboard_figures.py build/dev/src/platform/linux/dictation-helper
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
from proc_figures import status_kib  # noqa: E402

X11 = os.path.join(HERE, "..", "..", "tests", "x11")
PYTHON = "/usr/bin/python3"
DICTATIONS = 5
TEXT = "Проверка вставки"
OWNERS = {
    "text only": ["xclip", "-i", "-selection", "clipboard", "-quiet"],
    "4K GTK picture": [PYTHON, os.path.join(X11, "gtk_clipboard_owner.py"), "--image", "3840x2160"],
    "endless INCR owner": [PYTHON, os.path.join(X11, "x_endless_owner.py")],
}


def hold_clipboard(session, argv):
    """The owner, once it holds CLIPBOARD."""
    owner = subprocess.Popen(argv, env=session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    if argv[0] == "xclip":
        owner.stdin.write("Текст, скопированный до диктовки".encode())
        owner.stdin.close()
        while subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=session.env,
                             capture_output=True).returncode != 0:
            time.sleep(0.05)
    else:
        assert owner.stdout.readline().strip() == b"ready"
    return owner


def dictate(session, helper, speech):
    """One dictation; the milliseconds from `result` to the text in the field, and to `inserted`."""
    session.field_command("clear")
    session.field_command("focus")
    session.wait_field(lambda f: f["focused"] and f["text"] == "")
    subprocess.run(["xdotool", "key", "alt+space"], env=session.env, check=True)
    helper.wait_for("recording_started")
    subprocess.run(["paplay", "--device=micfeed", speech], env=session.env, check=True)
    time.sleep(1)  # the user pauses before stopping, as users do
    subprocess.run(["xdotool", "key", "alt+space"], env=session.env, check=True)
    helper.wait_for("audio_ready")
    began = time.monotonic()
    helper.send({"type": "result", "text": TEXT})
    while session.field_state().get("text") != TEXT:
        time.sleep(0.002)
    in_field = (time.monotonic() - began) * 1000
    inserted = helper.wait_for("inserted")
    return in_field, (time.monotonic() - began) * 1000 if inserted["ok"] else float("nan")


def measure(session, binary, speech, argv):
    """Dictations, each with the owner holding the clipboard afresh: after a paste the clipboard given
    back is the helper's own."""
    with HelperProcess(session.env, binary) as helper:
        helper.wait_for("ready")
        helper.send({"type": "config", "config": {"autoPaste": True, "restoreClipboard": True}})
        time.sleep(1)
        pid = helper.proc.pid
        rest = status_kib(pid, "VmRSS")
        times = []
        for _ in range(DICTATIONS):
            owner = hold_clipboard(session, argv)
            try:
                times.append(dictate(session, helper, speech))
                time.sleep(1.5)  # the clipboard comes back 0.6 s after the paste
            finally:
                owner.kill()
                owner.wait()
        after = status_kib(pid, "VmRSS")
        peak = status_kib(pid, "VmHWM")
        lines = [line for line in helper.log_lines() if "буфер обмена" in line]
        helper.close_stdin()
        helper.wait_exit()
    return times, rest, peak, after, lines


def main():
    binary = os.path.abspath(sys.argv[1])
    with DesktopSession(parts={"x", "dbus", "a11y", "wm", "sound", "field"}) as session:
        speech = session.path("speech.wav")
        subprocess.run(["espeak-ng", "-w", speech, "Dictation into the text field."], check=True)
        for name, argv in OWNERS.items():
            times, rest, peak, after, lines = measure(session, binary, speech, argv)
            in_field = [t[0] for t in times]
            inserted = [t[1] for t in times]
            print(f"{name}: result -> text in the field median {statistics.median(in_field):.0f} ms "
                  f"({', '.join(f'{t:.0f}' for t in in_field)}), result -> inserted median "
                  f"{statistics.median(inserted):.0f} ms over {len(times)} dictations; resident "
                  f"{rest / 1024:.1f} MiB at rest, peak {peak / 1024:.1f} MiB, {after / 1024:.1f} MiB after the restore")
            for line in sorted(set(lines)):
                print(f"  log: {line}")


if __name__ == "__main__":
    main()
