"""Processes of the headless desktop known by pid and start time, so that a pid the system has
reused since is never signalled; waiting for a part to come up; and stopping one."""

import ctypes
import os
import select
import signal
import time

START_TIMEOUT = 30.0  # for any part to come up, generous for slow CI machines
TERM_GRACE = 5.0
PYTHON = "/usr/bin/python3"  # the session's own scripts need its gi


class SessionError(RuntimeError):
    pass


def proc_start_time(pid):
    """Field 22 of /proc/PID/stat, or None when the pid is gone or a zombie."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read().decode("ascii", "replace")
    except OSError:
        return None
    fields = stat[stat.rindex(")") + 2:].split()  # after "pid (comm) "; comm may hold spaces
    state, start = fields[0], int(fields[19])
    if state in ("Z", "X", "x"):
        return None
    return start


def is_alive(pid, start):
    return proc_start_time(pid) == start


def die_with_parent():
    """Children of an in-process session get SIGTERM if the test process dies without stopping."""
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def wait_until(predicate, timeout, what, alive=None):
    """Polls predicate until true; fails early when the process it waits on has died."""
    deadline = time.monotonic() + timeout
    delay = 0.02
    while True:
        result = predicate()
        if result:
            return result
        if alive is not None and not alive():
            raise SessionError(f"{what}: the process exited")
        if time.monotonic() > deadline:
            raise SessionError(f"{what}: not ready after {timeout:.0f} s")
        time.sleep(delay)
        delay = min(delay * 1.5, 0.2)


def first_line(proc, timeout=START_TIMEOUT):
    """The first line a process prints on its stdout pipe, stripped, or "" when none comes in time;
    the pipe is closed then, so the process never blocks on it."""
    ready, _, _ = select.select([proc.stdout], [], [], timeout)
    line = proc.stdout.readline().decode().strip() if ready else ""
    proc.stdout.close()
    return line


def terminate(pid, start, child=None):
    """SIGTERM, then SIGKILL after the grace time, to a process known by pid and start time;
    `child` is its Popen when it is ours, so that it is reaped."""
    def gone():
        if child is not None:
            child.poll()
        return not is_alive(pid, start)

    for sig, grace in ((signal.SIGTERM, TERM_GRACE), (signal.SIGKILL, TERM_GRACE)):
        if gone():
            return
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + grace
        while not gone() and time.monotonic() < deadline:
            time.sleep(0.02)
