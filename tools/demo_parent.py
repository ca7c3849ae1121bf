#!/usr/bin/python3
"""A stand-in for the parent application, for a newcomer's first dictation.

It starts the helper, sends a `config`, prints every event readably, transcribes each `audio_ready`
file with pocketsphinx (US English) and answers with `result`.

  On a desktop (DISPLAY set): dictate into your own focused editor with Alt+Space, speak, press
  Alt+Space again. Ctrl+C ends the demo; the helper ends with it.
  Without a display: it brings up a headless desktop, focuses a GTK text field, presses the hotkey,
  speaks a sentence into the virtual microphone with espeak-ng, presses the hotkey again, and saves
  a screenshot of the field holding the recognised text.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

TOOLS_DIR = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS_DIR)
sys.path.insert(0, os.path.join(TOOLS_DIR, "..", "tests", "e2e"))
from helper_process import HelperProcess  # noqa: E402

SENTENCE = "hello world"
MODEL = "/usr/share/pocketsphinx/model/en-us"


def describe(event):
    kind = event.get("type")
    rest = {k: v for k, v in event.items() if k != "type"}
    return "  <- %-22s %s" % (kind, json.dumps(rest, ensure_ascii=False) if rest else "")


def transcribe(path):
    """Pocketsphinx wants 16 kHz mono WAV; anything else is converted first."""
    with tempfile.TemporaryDirectory() as work:
        wav = os.path.join(work, "speech.wav")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", path, "-ar", "16000", "-ac", "1", wav],
                       check=True)
        out = subprocess.run(["pocketsphinx_continuous", "-infile", wav, "-hmm", MODEL + "/en-us",
                              "-lm", MODEL + "/en-us.lm.bin", "-dict", MODEL + "/cmudict-en-us.dict",
                              "-logfn", "/dev/null"], capture_output=True, text=True)
    return " ".join(line.strip() for line in out.stdout.splitlines() if line.strip())


class Parent:
    def __init__(self, helper):
        self.helper = helper
        self.recognised = None

    def say(self, message):
        print("  -> %s" % json.dumps(message, ensure_ascii=False), flush=True)
        self.helper.send(message)

    def answer(self, event):
        """Plays the parent's part for one event; returns the event."""
        print(describe(event), flush=True)
        if event.get("type") == "audio_ready":
            self.say({"type": "status", "state": "transcribing"})
            text = transcribe(event["path"])
            print("     recognised: %r" % text, flush=True)
            self.recognised = text
            self.say({"type": "result", "text": text})
        return event

    def until(self, event_type, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            event = self.helper.next_event(max(0.0, deadline - time.monotonic()))
            if event is None:
                raise SystemExit("the helper ended early:\n" + self.helper.stderr_text())
            if self.answer(event).get("type") == event_type:
                return event


def start(helper):
    parent = Parent(helper)
    parent.until("ready")
    parent.say({"type": "config", "config": {"format": "wav16", "sounds": True}})
    # The helper handles commands in order, so this answer says the config, hotkeys included, is in
    # place: a press sent earlier could meet the hotkeys while they change.
    parent.say({"type": "permissions"})
    parent.until("permissions")
    return parent


def on_users_desktop(binary):
    print("Dictate with Alt+Space into any focused field; Ctrl+C ends the demo.", flush=True)
    with HelperProcess(os.environ.copy(), binary) as helper:
        parent = start(helper)
        try:
            while True:
                event = helper.next_event(timeout=24 * 3600)
                if event is None:
                    break
                parent.answer(event)
        except KeyboardInterrupt:
            helper.close_stdin()
            helper.wait_exit()


def headless(binary, out_dir):
    from desktop_session import DesktopSession

    os.makedirs(out_dir, exist_ok=True)
    with DesktopSession() as session, HelperProcess(session.env, binary) as helper:
        env = session.env
        speech = os.path.join(session.path(), "speech.wav")
        subprocess.run(["espeak-ng", "-v", "en-us+m3", "-s", "120", "-w", speech, SENTENCE], check=True, env=env)
        session.field_command("focus")
        session.wait_field(lambda f: f.get("focused"))
        parent = start(helper)
        print("pressing Alt+Space, speaking %r, pressing Alt+Space again" % SENTENCE, flush=True)
        subprocess.run(["xdotool", "key", "alt+space"], check=True, env=env)
        parent.until("recording_started")
        time.sleep(0.5)
        subprocess.run(["paplay", "--device=micfeed", speech], check=True, env=env)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "alt+space"], check=True, env=env)
        inserted = parent.until("inserted", timeout=120)
        time.sleep(0.5)
        shot = os.path.join(out_dir, "demo-field.png")
        subprocess.run(["import", "-window", "root", shot], check=True, env=env)
        field = session.field_state()
        print("field now holds: %r" % field.get("text"), flush=True)
        print("screenshot: %s" % shot, flush=True)
        helper.close_stdin()
        helper.wait_exit()
        pasted = inserted.get("ok") and parent.recognised and field.get("text") == parent.recognised
        return 0 if pasted else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--helper", required=True, help="the helper binary")
    parser.add_argument("--out", default="build/demo", help="where the headless demo leaves its screenshot")
    args = parser.parse_args()
    signal.signal(signal.SIGINT, signal.default_int_handler)
    if os.environ.get("DISPLAY"):
        on_users_desktop(args.helper)
        return 0
    return headless(args.helper, args.out)


if __name__ == "__main__":
    sys.exit(main())
