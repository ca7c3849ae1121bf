"""A child process spoken to in lines: commands on its standard input, answers read back with a
generous deadline, so that a loaded machine slows a test down without failing it. Lines that
start with "event " arrive on their own and are kept apart from the answers (``next_event``).
A desktop layer's test driver is one of them that speaks JSON (``Driver``)."""
import json
import os
import queue
import subprocess
import threading
import time

DEADLINE = 30.0


def wait_until(what, predicate, deadline=DEADLINE):
    """Polls `predicate` until it gives a true value, which it returns."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


class LineProcess:
    def __init__(self, argv, env=None):
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True, env=env or os.environ.copy())
        self.lines = queue.Queue()
        self.events = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._pump, args=(self.proc.stdout, self._sort), daemon=True).start()
        threading.Thread(target=self._pump, args=(self.proc.stderr, self.stderr.append), daemon=True).start()

    @staticmethod
    def _pump(stream, sink):
        for line in stream:
            sink(line.rstrip("\n"))
        sink(None)

    def _sort(self, line):
        if line is not None and line.startswith("event "):
            self.events.put(line[len("event "):])
        else:
            if line is None:
                self.events.put(None)
            self.lines.put(line)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def next_line(self, deadline=DEADLINE, source=None):
        try:
            line = (source or self.lines).get(timeout=deadline)
        except queue.Empty:
            raise AssertionError(f"no answer from {self.proc.args[0]} within {deadline} s; stderr: {self.stderr}")
        if line is None:
            raise AssertionError(f"{self.proc.args[0]} ended (code {self.proc.poll()}); stderr: {self.stderr}")
        return line

    def next_event(self, deadline=DEADLINE):
        return self.next_line(deadline, self.events)

    def expect(self, wanted, deadline=DEADLINE):
        """Skips lines until one equals `wanted`; returns the skipped ones."""
        skipped = []
        while (line := self.next_line(deadline)) != wanted:
            skipped.append(line)
        return skipped

    def ask(self, command):
        self.send(command)
        return self.next_line()

    def kill(self):
        """Ends the process at once, as a crash does, and waits until the system has it gone: a
        process merely sent the signal may still be exiting when the next step looks for it."""
        self.proc.kill()
        self.proc.wait()

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
                self.proc.wait(timeout=10)
            except (subprocess.TimeoutExpired, BrokenPipeError):
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()


class Driver(LineProcess):
    """A test driver of one desktop layer: {"ready": true} once it has its desktop, then one JSON
    answer per JSON command."""

    def __init__(self, argv, env):
        super().__init__(argv, env)
        first = json.loads(self.next_line())
        if first != {"ready": True}:
            raise AssertionError(f"{argv[0]} began with {first}; stderr: {self.stderr}")
        self.next_id = 1

    def ask(self, cmd, **args):
        self.send(json.dumps(dict(args, cmd=cmd)))
        return json.loads(self.next_line())

    def ask_later(self, cmd, **args):
        """Sends a command whose real answer comes later as a line with its id; returns the id."""
        ident = self.next_id
        self.next_id += 1
        self.send(json.dumps(dict(args, cmd=cmd, id=ident)))
        answer = json.loads(self.next_line())
        if answer.get("id") != ident:
            raise AssertionError(f"{cmd} was answered with {answer}")
        return ident
