"""A child process spoken to in lines: commands on its standard input, answers read back with a
generous deadline, so that a loaded machine slows a test down without failing it."""
import os
import queue
import subprocess
import threading

DEADLINE = 30.0


class LineProcess:
    def __init__(self, argv, env=None):
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True, env=env or os.environ.copy())
        self.lines = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._pump, args=(self.proc.stdout, self.lines.put), daemon=True).start()
        threading.Thread(target=self._pump, args=(self.proc.stderr, self.stderr.append), daemon=True).start()

    @staticmethod
    def _pump(stream, sink):
        for line in stream:
            sink(line.rstrip("\n"))
        sink(None)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def next_line(self, deadline=DEADLINE):
        try:
            line = self.lines.get(timeout=deadline)
        except queue.Empty:
            raise AssertionError(f"no answer from {self.proc.args[0]} within {deadline} s; stderr: {self.stderr}")
        if line is None:
            raise AssertionError(f"{self.proc.args[0]} ended (code {self.proc.poll()}); stderr: {self.stderr}")
        return line

    def expect(self, wanted, deadline=DEADLINE):
        """Skips lines until one equals `wanted`; returns the skipped ones."""
        skipped = []
        while (line := self.next_line(deadline)) != wanted:
            skipped.append(line)
        return skipped

    def ask(self, command):
        self.send(command)
        return self.next_line()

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
