"""The sway part of the headless desktop (tools/desktop_session.py): sway on its headless backend,
run as an unprivileged user of the tests' own, since compositors refuse to run as root.

Sway gets a runtime directory of its own, owned by that user (mode 0700), for its Wayland and IPC
sockets and its configuration; the session's environment then names that directory, the Wayland
display and SWAYSOCK, so that clients running as root (the helper, swaymsg, wtype, grim, wl-copy)
reach it. Xwayland stays off: the session's X server, when it has one, is the ``x`` part.
"""
import json
import os
import shutil
import subprocess
import tempfile

from session_processes import START_TIMEOUT, SessionError, wait_until
from session_user import test_user, user_command

BASE_CONFIG = """\
output HEADLESS-1 resolution 1280x800
xwayland disable
"""


def remove_sway_runtime_dir(directory):
    try:
        with open(os.path.join(directory, "state.json")) as f:
            runtime = json.load(f).get("sway_runtime_dir")
    except (OSError, ValueError):
        runtime = None
    if runtime and os.path.basename(runtime).startswith("xdg-sway-"):
        shutil.rmtree(runtime, ignore_errors=True)


class SwaySession:
    """Mixed into DesktopSession, whose environment, state and process records it uses."""

    def swaymsg(self, *args):
        """swaymsg's parsed JSON reply; raises when it fails."""
        out = subprocess.run(["swaymsg", "-r", *args], env=self.env, capture_output=True, text=True,
                             timeout=60)
        if out.returncode != 0:
            raise SessionError(f"swaymsg {' '.join(args)}: {out.stderr.strip() or out.stdout.strip()}")
        return json.loads(out.stdout)

    def _sway_answers(self):
        return subprocess.run(["swaymsg", "-t", "get_version"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def _start_sway(self):
        uid, gid, home = test_user()
        runtime = tempfile.mkdtemp(prefix="xdg-sway-")  # short, for socket paths
        os.chown(runtime, uid, gid)
        self._save_state({"sway_runtime_dir": runtime})
        config = os.path.join(runtime, "config")
        with open(config, "w") as f:
            f.write(BASE_CONFIG + self.sway_config)
        os.chown(config, uid, gid)
        proc = self.spawn("sway", user_command(uid, gid, self.detached) + [
            "env", "-i", f"HOME={home}", f"XDG_RUNTIME_DIR={runtime}", "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
            "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "sway", "-c", config])
        ipc = os.path.join(runtime, f"sway-ipc.{uid}.{proc.pid}.sock")
        self.vars["XDG_RUNTIME_DIR"] = runtime
        self.vars["SWAYSOCK"] = ipc
        self._rebuild_env()
        wait_until(lambda: os.path.exists(ipc) and self._sway_answers(), START_TIMEOUT, "sway",
                   alive=self._alive(proc))
        displays = [n for n in os.listdir(runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
        if len(displays) != 1:
            raise SessionError(f"sway's Wayland sockets: {displays}")
        self.vars["WAYLAND_DISPLAY"] = displays[0]
        self.vars["XDG_SESSION_TYPE"] = "wayland"
        self._rebuild_env()
        # Without a keyboard that stays, each wtype's exit leaves the seat with none: clients lose
        # their focus and the next wtype's first key is lost. This one sleeps for 50 minutes.
        keyboard = self.spawn("virtual-keyboard", ["wtype", "-s", "3000000", " "])
        wait_until(lambda: any(i["type"] == "keyboard" for i in self.swaymsg("-t", "get_inputs")),
                   START_TIMEOUT, "the virtual keyboard", alive=self._alive(keyboard))
