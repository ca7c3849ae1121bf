"""The mutter part of the headless desktop (tools/desktop_session.py): GNOME's compositor on its
headless backend with one virtual monitor, run as the tests' unprivileged user, as is the whole
session that has it (see DesktopSession's ``user``), since mutter refuses to run as root.

Mutter serves its remote desktop on the session bus, which lets that user in as it does for KWin
(tools/session_buses.py). A headless mutter has no keyboard on its seat, so no window gets the
keyboard focus and no Wayland client may take the clipboard, until a remote desktop session types
a key; one such session (tools/mutter_keyboard.py) stays for the whole session, as sway's virtual
keyboard does.

With ``mutter_xwayland`` mutter also starts its Xwayland, as a GNOME session does, and the session's
``DISPLAY`` and ``XAUTHORITY`` are that server's, read off the command line mutter gave it.
"""
import os
import re
import subprocess

from session_kwin import USER_VARS
from session_processes import PYTHON, START_TIMEOUT, SessionError, first_line, wait_until

MUTTER_DISPLAY = "wayland-m"
MUTTER_NAMES = ("org.gnome.Mutter.RemoteDesktop",)
KEYBOARD_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mutter_keyboard.py")


class MutterSession:
    """Mixed into DesktopSession, whose environment, user, state and process records it uses
    (and BusSession's bus name check)."""

    def _start_mutter(self):
        env = ["env", "-i", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"] + [f"{k}={self.vars[k]}" for k in USER_VARS]
        socket = os.path.join(self.runtime_dir, MUTTER_DISPLAY)
        x11 = [] if self.mutter_xwayland else ["--no-x11"]
        proc = self.spawn("mutter", self.user_argv(env + [
            "mutter", "--headless", "--wayland", *x11, "--virtual-monitor", "1280x800",
            "--wayland-display", MUTTER_DISPLAY, "--sm-disable"]))
        wait_until(lambda: os.path.exists(socket) and all(self._name_owned(n) for n in MUTTER_NAMES),
                   START_TIMEOUT, "mutter", alive=self._alive(proc))
        if self.mutter_xwayland:
            display, auth = wait_until(self._xwayland, START_TIMEOUT, "mutter's Xwayland",
                                       alive=self._alive(proc))
            self.vars["DISPLAY"], self.vars["XAUTHORITY"] = display, auth
        self.vars["WAYLAND_DISPLAY"] = MUTTER_DISPLAY
        self.vars["XDG_SESSION_TYPE"] = "wayland"
        self.vars["XDG_CURRENT_DESKTOP"] = "GNOME"
        self._rebuild_env()
        keyboard = self.spawn("mutter-keyboard", [PYTHON, KEYBOARD_SCRIPT], stdout=subprocess.PIPE)
        if first_line(keyboard) != "ready":
            raise SessionError("mutter's remote desktop keyboard did not start")

    def _xwayland(self):
        """(display, auth file) of the Xwayland mutter started, once it listens; else None. It is
        told apart from others by its auth file, which mutter keeps in the session's runtime
        directory."""
        for pid in subprocess.run(["pgrep", "-x", "Xwayland"], capture_output=True, text=True).stdout.split():
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    argv = f.read().decode().split("\0")
            except OSError:
                continue  # ended meanwhile
            display = next((a for a in argv if re.fullmatch(r":\d+", a)), None)
            auth = argv[argv.index("-auth") + 1] if "-auth" in argv[:-1] else ""
            if (display and os.path.dirname(auth) == self.runtime_dir
                    and os.path.exists(f"/tmp/.X11-unix/X{display[1:]}")):
                return display, auth
        return None
