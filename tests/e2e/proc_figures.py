"""A running process's figures as /proc gives them, for tests and benchmarks of the helper."""


def status_kib(pid, field):
    """A field of /proc/PID/status in KiB (VmRSS, VmHWM, RssAnon, ...); 0 when absent."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def resident_kib(pid):
    return status_kib(pid, "VmRSS")


def peak_resident_kib(pid):
    return status_kib(pid, "VmHWM")


def proportional_kib(pid):
    """Resident memory with each shared library page counted by the share of it that is ours."""
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0
