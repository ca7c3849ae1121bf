#!/usr/bin/python3
"""Figures of the shipped helper's recording on a headless desktop, per format: CPU while recording
speech from the virtual microphone, side by side with `ffmpeg -f pulse` recording the same
microphone over the same seconds into the same format, as a ratio; resident memory idle (the
format configured) and while recording; and the m4a file's bit rate on speech and on silence.
Prints figures; asserts nothing.

    bench/desktop/recording_figures.py build/dev/src/platform/linux/dictation-helper
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from helper_process import HelperProcess  # noqa: E402  (puts tools/ on the path)
from desktop_session import DesktopSession  # noqa: E402
from proc_figures import status_kib  # noqa: E402

RECORD_SECONDS = 12
SETTLE_SECONDS = 2
TICKS = os.sysconf("SC_CLK_TCK")
FFMPEG_OUTPUT = {
    "wav16": ["-ac", "1", "-ar", "16000", "-c:a", "pcm_s16le"],
    "m4a": ["-ac", "1", "-ar", "24000", "-c:a", "aac", "-b:a", "64k"],
}


def cpu_seconds(pid):
    """User and system CPU of the whole process, every thread included."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def thread_cpu_seconds(pid):
    """CPU seconds of each thread, by its name (threads of one name added up)."""
    threads = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as stat:
                head, tail = stat.read().rsplit(")", 1)
        except OSError:
            continue  # a thread that ended meanwhile
        name = head.split("(", 1)[1]
        fields = tail.split()
        threads[name] = threads.get(name, 0) + (int(fields[11]) + int(fields[12])) / TICKS
    return threads


def bit_rate(path):
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                            "default=nw=1:nk=1", path], capture_output=True, text=True)
    duration = float(probe.stdout or 0)
    return os.path.getsize(path) * 8 / duration / 1000 if duration > 0 else 0


def speech_file(directory):
    path = os.path.join(directory, "speech.wav")
    text = ("Dictation test. The quick brown fox jumps over the lazy dog, and then it rests for a "
            "moment before it runs back home across the field. ") * 3
    subprocess.run(["espeak-ng", "-w", path, text], check=True)
    return path


def silence_file(directory):
    """Silence, with a short tone first: a recording without any signal is cancelled, file and all."""
    tone, quiet, path = (os.path.join(directory, name) for name in ("tone.wav", "quiet.wav", "silence.wav"))
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", tone, "synth", "0.3", "sine", "440", "vol", "0.3"],
                   check=True)
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", quiet, "trim", "0", "20"], check=True)
    subprocess.run(["sox", tone, quiet, path], check=True)
    return path


def record(session, binary, fmt, feed, scratch):
    """One helper, configured for `fmt`, recording while ffmpeg records the same microphone."""
    figures = {}
    with HelperProcess(session.env, binary) as helper:
        helper.wait_for("ready")
        helper.send({"type": "config", "config": {"format": fmt, "sounds": False, "muteAudio": False}})
        time.sleep(SETTLE_SECONDS)  # what the format loads in the background has loaded
        pid = helper.proc.pid
        figures["idle"] = status_kib(pid, "VmRSS")
        feeder = subprocess.Popen(["sh", "-c", f"while :; do paplay --device=micfeed {feed}; done"],
                                  env=session.env, start_new_session=True)
        try:
            helper.send({"type": "toggle"})
            helper.wait_for("recording_started")
            time.sleep(1)  # the stream settles
            out = os.path.join(scratch, f"ffmpeg-{fmt}.{'wav' if fmt == 'wav16' else 'm4a'}")
            ffmpeg = subprocess.Popen(["ffmpeg", "-nostdin", "-loglevel", "quiet", "-y", "-f", "pulse",
                                       "-i", "vmic", *FFMPEG_OUTPUT[fmt], out], env=session.env)
            time.sleep(1)  # ffmpeg's own start is not part of its recording cost
            began = time.monotonic()
            helper_before, ffmpeg_before = cpu_seconds(pid), cpu_seconds(ffmpeg.pid)
            threads_before = thread_cpu_seconds(pid)
            time.sleep(RECORD_SECONDS)
            helper_used, ffmpeg_used = cpu_seconds(pid) - helper_before, cpu_seconds(ffmpeg.pid) - ffmpeg_before
            threads_after = thread_cpu_seconds(pid)
            elapsed = time.monotonic() - began
            figures["threads"] = {name: (used - threads_before.get(name, 0)) / elapsed * 100
                                  for name, used in threads_after.items()}
            figures["recording"] = status_kib(pid, "VmRSS")
            ffmpeg.terminate()
            ffmpeg.wait()
            helper.send({"type": "toggle"})
            ready = helper.wait_for("audio_ready")
            figures["helper_cpu"] = helper_used / elapsed * 100
            figures["ffmpeg_cpu"] = ffmpeg_used / elapsed * 100
            figures["bit_rate"] = bit_rate(ready["path"])
            figures["ffmpeg_bit_rate"] = bit_rate(out)
            helper.send({"type": "error", "message": "bench"})
        finally:
            os.killpg(feeder.pid, signal.SIGTERM)  # the loop and its paplay
            feeder.wait()
        helper.close_stdin()
        helper.wait_exit()
    return figures


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch, \
            DesktopSession(parts={"x", "dbus", "a11y", "wm", "sound", "tray", "field"}) as session:
        speech = speech_file(scratch)
        results = {fmt: record(session, binary, fmt, speech, scratch) for fmt in ("wav16", "m4a")}
        silent = record(session, binary, "m4a", silence_file(scratch), scratch)

    for fmt, f in results.items():
        ratio = f["helper_cpu"] / f["ffmpeg_cpu"] if f["ffmpeg_cpu"] else float("inf")
        print(f"{fmt}: CPU helper {f['helper_cpu']:.2f} % of a core, ffmpeg -f pulse {f['ffmpeg_cpu']:.2f} %, "
              f"ratio {ratio:.2f} over {RECORD_SECONDS} s of speech")
        busiest = sorted(f["threads"].items(), key=lambda item: -item[1])[:4]
        print(f"{fmt}:   by thread: " + ", ".join(f"{name} {share:.2f} %" for name, share in busiest))
        print(f"{fmt}: resident memory idle {f['idle'] / 1024:.1f} MiB, recording {f['recording'] / 1024:.1f} MiB")
    print(f"m4a bit rate: speech {results['m4a']['bit_rate']:.1f} kbit/s (ffmpeg "
          f"{results['m4a']['ffmpeg_bit_rate']:.1f}), silence {silent['bit_rate']:.1f} kbit/s (ffmpeg "
          f"{silent['ffmpeg_bit_rate']:.1f}); target 64 +- 10 %")
    print(f"m4a on silence: CPU helper {silent['helper_cpu']:.2f} %, ffmpeg {silent['ffmpeg_cpu']:.2f} %")


if __name__ == "__main__":
    main()
