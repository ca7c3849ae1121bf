"""The shipped helper ($HELPER) as a child process, driven the way its parent drives it.

    with HelperProcess(session.env) as helper:
        helper.send({"type": "permissions"})
        reply = helper.wait_for("permissions")
        helper.wait_for_log("хелпер запущен")

Stdout is read on a thread into a queue of parsed JSON events; a line that is not a JSON object is
kept in ``bad_lines`` (stdout must carry protocol lines only). Every event is checked against the
protocol reference's schema of its type (docs/schema/events/): one of an unknown type or that
breaks its schema fails the test when it is read, and is kept in ``invalid_events`` for the
checks at the end. Stderr lines are collected in ``stderr_lines``; diagnostic lines are those
starting with "[dictation] ". Every wait has a generous timeout, since CI machines are slow.
"""

import fcntl
import glob
import json
import os
import pathlib
import queue
import signal
import subprocess
import struct
import sys
import termios
import threading
import time
import unittest

import jsonschema

TIMEOUT = 30.0
LOG_PREFIX = "[dictation] "
START_FAILED_LOG = "старт записи не удался"
TOOLS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
if TOOLS_DIR not in sys.path:
    sys.path.insert(0, TOOLS_DIR)
from desktop_session import DesktopSession  # noqa: E402

SCHEMA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "schema")


def schema_validators(direction):
    """Validators by message type for "events" or "commands", from the protocol reference."""
    validators = {}
    for path in glob.glob(os.path.join(SCHEMA_DIR, direction, "*.json")):
        with open(path, encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        # References such as "../desktop.json" are files beside it, as a parent's own validator reads them.
        resolver = jsonschema.RefResolver(pathlib.Path(os.path.abspath(path)).as_uri(), schema)
        validators[os.path.basename(path)[:-len(".json")]] = jsonschema.Draft202012Validator(schema, resolver=resolver)
    return validators


EVENT_VALIDATORS = schema_validators("events")


def without_desktop(events):
    """The events as a parent that reads no desktop report sees them."""
    return [{k: v for k, v in e.items() if k != "desktop"} for e in events]


def event_error(event):
    """Why an event breaks the protocol reference, or None when it keeps to it."""
    validator = EVENT_VALIDATORS.get(event.get("type"))
    if validator is None:
        return f"event of unknown type: {json.dumps(event, ensure_ascii=False)}"
    error = jsonschema.exceptions.best_match(validator.iter_errors(event))
    if error is None:
        return None
    where = "/".join(str(p) for p in error.absolute_path) or "the event"
    return f"{json.dumps(event, ensure_ascii=False)} breaks docs/schema at {where}: {error.message}"


def helper_binary():
    path = os.environ.get("HELPER")
    if not path:
        raise RuntimeError("HELPER is not set: run through ctest, or set it to the built binary")
    return path


class HelperProcess:
    def __init__(self, env, binary=None, run_as=None):
        """`run_as` turns the command into the one that runs it as a session's user
        (DesktopSession.user_argv)."""
        self.env = env
        self.binary = binary or helper_binary()
        self.run_as = run_as or list
        self.events = queue.Queue()
        self.seen = []  # every event read so far, in order
        self.bad_lines = []
        self.invalid_events = []
        self.stderr_lines = []
        self._stderr_cond = threading.Condition()
        self._stalled = threading.Event()
        self.proc = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, exc_type, *exc):
        self.kill()
        if exc_type is None and self.invalid_events:
            raise AssertionError("events that break the protocol reference:\n" + "\n".join(self.invalid_events))
        return False

    def start(self):
        self.proc = subprocess.Popen(self.run_as([self.binary]), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=self.env)
        self._readers = [threading.Thread(target=self._read_stdout, daemon=True),
                         threading.Thread(target=self._read_stderr, daemon=True)]
        for reader in self._readers:
            reader.start()
        return self

    def _read_stdout(self):
        for raw in self.proc.stdout:
            if self._stalled.is_set():
                break
            line = raw.decode("utf-8", "replace").rstrip("\n")
            try:
                event = json.loads(line)
            except ValueError:
                event = None
            if not isinstance(event, dict) or not isinstance(event.get("type"), str):
                self.bad_lines.append(line)
                continue
            error = event_error(event)
            if error:
                self.invalid_events.append(error)
            self.events.put((event, error))
        self.events.put(None)  # end of output

    def _read_stderr(self):
        for raw in self.proc.stderr:
            with self._stderr_cond:
                self.stderr_lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self._stderr_cond.notify_all()

    # -- talking to it
    def send(self, message):
        self.send_raw(json.dumps(message, ensure_ascii=False))

    def send_raw(self, line):
        self.write(line.encode("utf-8") + b"\n")

    def write(self, data):
        """Bytes as they are: partial lines, junk, several lines at once."""
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def end_while_stalled(self, ending, past_back_pressure=False):
        """Acts as a parent that has hung, then ends the helper by `ending` ("SIGTERM", "quit" or
        "end of input"): reads stdout no more and sends `permissions` until that pipe is full, and
        on past_back_pressure until the helper holds back its own reading too (it queues at most
        1024 replies). What the helper does not take is written on in the background."""
        # Enough replies to fill the pipe and the reader's chunk, by the size of this helper's reply.
        self.send({"type": "permissions"})
        reply = len(json.dumps(self.wait_for("permissions"), ensure_ascii=False, separators=(",", ":")).encode()) + 1
        self._stalled.set()  # this reader takes one more chunk of at most 8 KiB, then stops
        fd = self.proc.stdout.fileno()
        count = (fcntl.fcntl(fd, fcntl.F_GETPIPE_SZ) + 8192) // reply + (3000 if past_back_pressure else 300)
        data = b'{"type":"permissions"}\n' * count + (b'{"type":"quit"}\n' if ending == "quit" else b"")

        def write():
            try:
                self.write(data)
                if ending == "end of input":
                    self.close_stdin()
            except (OSError, ValueError):
                pass  # the helper has gone, or the test has closed its end

        threading.Thread(target=write, daemon=True).start()
        deadline = time.monotonic() + TIMEOUT
        while not self._stdout_pipe_full():
            if time.monotonic() > deadline:
                raise TimeoutError(f"stdout's pipe did not fill; stderr:\n{self.stderr_text()}")
            time.sleep(0.02)
        if ending == "SIGTERM":
            self.signal(signal.SIGTERM)

    def _stdout_pipe_full(self):
        fd = self.proc.stdout.fileno()
        unread = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
        return unread > fcntl.fcntl(fd, fcntl.F_GETPIPE_SZ) - 4096  # no room for another line

    def close_stdin(self):
        self.proc.stdin.close()

    def signal(self, signum):
        self.proc.send_signal(signum)

    # -- reading from it
    def next_event(self, timeout=TIMEOUT):
        """The next event, or None at end of output; raises TimeoutError when none comes."""
        try:
            item = self.events.get(timeout=timeout)
        except queue.Empty:
            raise TimeoutError(f"no event within {timeout} s; stderr:\n{self.stderr_text()}")
        if item is None:
            self.events.put(None)  # keep reporting the end
            return None
        event, error = item
        self.seen.append(event)
        if error:
            raise AssertionError(error)
        return event

    def wait_for(self, event_type, timeout=TIMEOUT):
        """Skips events until one of the given type; returns it."""
        deadline = time.monotonic() + timeout
        while True:
            event = self.next_event(max(0.0, deadline - time.monotonic()))
            if event is None:
                raise EOFError(f"output ended before {event_type!r}; stderr:\n{self.stderr_text()}")
            if event["type"] == event_type:
                return event

    def events_until(self, event_type, timeout=TIMEOUT):
        """Every event up to and including the first of the given type."""
        first = len(self.seen)
        self.wait_for(event_type, timeout)
        return self.seen[first:]

    def remaining_events(self, timeout=TIMEOUT):
        """Every event until the output ends (the process closed stdout)."""
        rest = []
        while (event := self.next_event(timeout)) is not None:
            rest.append(event)
        return rest

    def wait_recording_attempt(self, timeout=TIMEOUT):
        """After a toggle: ("started", the recording_started event) or ("failed", the log line
        of a start that failed)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            failed = [line for line in self.log_lines() if line.startswith(START_FAILED_LOG)]
            if failed:
                return "failed", failed[0]
            try:
                event = self.next_event(timeout=0.2)
            except TimeoutError:
                continue
            if event is None:
                raise EOFError(f"output ended before a recording started; stderr:\n{self.stderr_text()}")
            if event["type"] == "recording_started":
                return "started", event
        raise TimeoutError(f"no recording started within {timeout} s; stderr:\n{self.stderr_text()}")

    def log_lines(self):
        with self._stderr_cond:
            return [l[len(LOG_PREFIX):] for l in self.stderr_lines if l.startswith(LOG_PREFIX)]

    def stderr_text(self):
        with self._stderr_cond:
            return "\n".join(self.stderr_lines)

    def wait_for_log(self, fragment, timeout=TIMEOUT):
        """Waits for a diagnostic line containing fragment; returns the line."""
        deadline = time.monotonic() + timeout
        with self._stderr_cond:
            while True:
                for line in self.stderr_lines:
                    if line.startswith(LOG_PREFIX) and fragment in line:
                        return line[len(LOG_PREFIX):]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no log line with {fragment!r}; stderr:\n"
                                       + "\n".join(self.stderr_lines))
                self._stderr_cond.wait(left)

    def wait_exit(self, timeout=TIMEOUT):
        """The exit code, once everything it wrote has been read; raises
        subprocess.TimeoutExpired if it does not end in time."""
        code = self.proc.wait(timeout)
        for reader in self._readers:
            reader.join(timeout)
        return code

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        if self.proc:
            for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
                try:
                    stream.close()
                except (OSError, ValueError):
                    pass


def taken(title):
    """The warning for a hotkey that another program or the system holds."""
    return f"Сочетание {title} уже занято другим приложением или системой. Выберите другое в настройках."


class HelperTestCase(unittest.TestCase):
    """Each test's helpers are stopped after it, and none may have printed a non-protocol line."""

    def setUp(self):
        self.helpers = []

    def tearDown(self):
        for helper in self.helpers:
            helper.kill()
            self.assertEqual(helper.bad_lines, [], "stdout carried lines that are not protocol events")
            self.assertEqual(helper.invalid_events, [], "events broke the protocol reference")

    def start_helper(self, session):
        helper = HelperProcess(session.env, run_as=session.user_argv).start()
        self.helpers.append(helper)
        return helper


class SharedSessionTestCase(HelperTestCase):
    """One desktop with the class's `parts` for all its tests; every test starts its own helper."""

    parts = {"x", "dbus", "a11y", "wm", "sound"}

    @classmethod
    def setUpClass(cls):
        cls.session = DesktopSession(parts=cls.parts).start()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()
