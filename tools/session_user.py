"""The unprivileged user of the tests' own, for the parts that refuse to run as root (compositors)
and for the programs a compositor must know by their executable (KWin), which it cannot read in a
root process's /proc entry."""
import pwd
import subprocess

TEST_USER = "dictation-test"


def test_user():
    """The test user, created on first use; (uid, gid, home)."""
    try:
        entry = pwd.getpwnam(TEST_USER)
    except KeyError:
        # Another session may be creating it at the same moment: its failure is ours to ignore.
        subprocess.run(["useradd", "--create-home", "--shell", "/usr/sbin/nologin", TEST_USER],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        entry = pwd.getpwnam(TEST_USER)
    return entry.pw_uid, entry.pw_gid, entry.pw_dir


def user_command(uid, gid, detached):
    """The prefix that runs a command as that user; unless `detached`, the command gets SIGTERM
    when its parent dies, as the session's other children do."""
    prefix = ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--init-groups"]
    if not detached:
        prefix.append("--pdeathsig=TERM")  # changing the user clears the parent-death signal
    return prefix
