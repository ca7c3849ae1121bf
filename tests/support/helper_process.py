"""Drives a helper binary the way the parent does: JSON lines in on stdin, events out on stdout,
the diagnostic log on stderr. Used by the protocol tier (sim helper) and the end-to-end tier
(the shipped binary on a headless desktop)."""

import json
import os
import queue
import signal
import subprocess
import threading
import time

DEFAULT_TIMEOUT = 30.0
LOG_PREFIX = "[dictation] "


class HelperProcess:
    def __init__(self, binary, env=None, extra_env=None):
        full_env = dict(env if env is not None else os.environ)
        full_env.update(extra_env or {})
        self.proc = subprocess.Popen(
            [binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=full_env
        )
        self.raw_stdout = []  # every stdout line, undecoded, to check nothing but protocol got there
        self.stderr_lines = []
        self._events = queue.Queue()
        self._stderr_lock = threading.Lock()
        threading.Thread(target=self._read_stdout, daemon=True).start()
        threading.Thread(target=self._read_stderr, daemon=True).start()

    def _read_stdout(self):
        for line in self.proc.stdout:
            self.raw_stdout.append(line)
            try:
                self._events.put(json.loads(line.decode("utf-8")))
            except ValueError:
                self._events.put({"type": "__not_json__", "line": line})
        self._events.put(None)

    def _read_stderr(self):
        for line in self.proc.stderr:
            with self._stderr_lock:
                self.stderr_lines.append(line.decode("utf-8", "replace").rstrip("\n"))

    def send(self, message):
        self.send_raw((json.dumps(message, ensure_ascii=False) + "\n").encode("utf-8"))

    def send_raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def close_stdin(self):
        self.proc.stdin.close()

    def next_event(self, timeout=DEFAULT_TIMEOUT):
        """The next event, or None when stdout has ended; raises TimeoutError when none comes."""
        try:
            return self._events.get(timeout=timeout)
        except queue.Empty:
            raise TimeoutError("no event from the helper within %.0f s" % timeout) from None

    def wait_for(self, event_type, timeout=DEFAULT_TIMEOUT):
        """Skips events until one of `event_type` arrives; returns it and the ones skipped."""
        deadline = time.monotonic() + timeout
        skipped = []
        while True:
            event = self.next_event(max(0.0, deadline - time.monotonic()))
            if event is None:
                raise EOFError("helper ended before %s; skipped %r" % (event_type, skipped))
            if event.get("type") == event_type:
                return event, skipped
            skipped.append(event)

    def events_until_exit(self, timeout=DEFAULT_TIMEOUT):
        events = []
        while True:
            event = self.next_event(timeout)
            if event is None:
                return events
            events.append(event)

    def log(self):
        """The log lines so far, without their prefix; other stderr lines are left out."""
        with self._stderr_lock:
            return [l[len(LOG_PREFIX):] for l in self.stderr_lines if l.startswith(LOG_PREFIX)]

    def wait_for_log(self, text, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if any(text in line for line in self.log()):
                return
            time.sleep(0.02)
        raise TimeoutError("log line %r did not come; log: %r" % (text, self.log()))

    def signal(self, signum=signal.SIGTERM):
        self.proc.send_signal(signum)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        return self.proc.wait(timeout=timeout)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                stream.close()
            except (OSError, ValueError):
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
