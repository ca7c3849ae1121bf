"""The unprivileged user of the tests' own, for the parts that refuse to run as root (compositors)
and for the programs a compositor must know by their executable (KWin), which it cannot read in a
root process's /proc entry; and the session that runs as that user (see DesktopSession's ``user``)."""
import os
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


class UserSession:
    """Mixed into DesktopSession, whose ``user`` ((uid, gid, home), or None for root's session) it uses."""

    def user_argv(self, argv):
        """The command as the session's user runs it: itself where the session is root's, else
        under that user with its own HOME."""
        if self.user is None:
            return list(argv)
        uid, gid, home = self.user
        return user_command(uid, gid, self.detached) + ["env", f"HOME={home}", f"USER={TEST_USER}",
                                                        f"LOGNAME={TEST_USER}"] + list(argv)

    def give_to_user(self, *paths):
        """Hands directories of the session, and what they hold, to the session's user."""
        if self.user is None:
            return
        uid, gid, _ = self.user
        for path in paths:
            os.chown(path, uid, gid)
            for parent, dirs, files in os.walk(path):
                for name in dirs + files:
                    os.chown(os.path.join(parent, name), uid, gid, follow_symlinks=False)
