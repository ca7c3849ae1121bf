#!/usr/bin/python3
"""A headless X11 desktop session for end-to-end tests and demos, brought up without systemd.

Parts, each optional (``PARTS`` below), started in this order, each by a mixin of the module that
names it (x, wm, kglobalaccel, compositor: tools/session_x11.py; dbus, a11y: tools/session_buses.py;
sound: tools/session_sound.py; tray, sni: tools/session_tray.py; field: tools/session_field.py):

  x      Xvfb on a free display (lock file and /proc/net/unix checked), RANDR; optionally without
         XTEST (``xtest=False``) or as two monitors LEFT (primary) and RIGHT (``two_monitors=True``);
         ``scale=2`` makes it a HiDPI desktop as GNOME and KDE set one up on X11: ``Xft.dpi`` 192
         in the X resources (Qt takes its device pixel ratio from it, GTK its font size) and
         ``GDK_SCALE=2``, ``GDK_DPI_SCALE=0.5`` for GTK programs, whose windows then count two
         device pixels as one, in their accessibility reports too
  dbus   a D-Bus session bus
  a11y   the AT-SPI bus: launcher, ``org.a11y.Status IsEnabled`` true, the registry daemon pinged
         awake (its pid is recorded on its own line, since it outlives the launcher)
  wm     openbox with a copy of the stock rc.xml minus the Alt+Space keybind, or with the stock file
         itself (``stock_wm=True``), which holds Alt+Space: a real holder for "taken" tests
  kglobalaccel  KDE's shortcut daemon kglobalaccel5 on the session bus, on its X11 backend, as on
         a Plasma X11 session; not in the default parts
  compositor  xcompmgr, a compositing manager, so that translucent windows blend (not in the
         default parts)
  sound  a sound server with a PulseAudio socket: null sink ``speakers`` (default output), null sink
         ``micfeed`` (16 kHz mono), remap source ``vmic`` on ``micfeed.monitor`` (default input), and
         a ``parec`` on the monitor that keeps the microphone clock running; clients get
         ``autospawn = no``. The server is PulseAudio, or with ``sound_server="pipewire"`` (or
         ``DESKTOP_SESSION_SOUND_SERVER=pipewire`` in the environment) PipeWire as GNOME runs it:
         ``pipewire``, ``wireplumber`` and ``pipewire-pulse``, the devices made through the pulse
         server with the same ``pactl load-module`` lines, so clients see the same names
  tray   trayer, an XEmbed system tray host
  sni    a StatusNotifierWatcher that is also a host (tools/status_notifier_watcher.py), so tray
         icons become StatusNotifierItems whose menus can be read over D-Bus; not in the default
         parts, since Qt then prefers it to the XEmbed tray
  field  a GTK3 text field (tools/gtk_text_field.py) to paste into; see ``field_state()`` and
         ``field_command()``
  sway   a headless sway (tools/session_sway.py), run as the unprivileged user ``dictation-test``
         (compositors refuse root) with a runtime directory of its own, without Xwayland; one
         virtual keyboard stays on its seat for the whole session. ``sway_config`` adds lines to
         its configuration, as a user's own bindings. Not in the default parts
  kwin   a headless KWin on its virtual backend (tools/session_kwin.py), on the session bus. KWin
         knows the programs it lets type by their executables, which it cannot read in a root
         process, so the whole session runs as ``dictation-test``: its directories are that user's,
         the sound server runs as it, the bus lets it in, and ``user_argv()`` runs a program as it.
         ``kwin_programs`` get the helper's desktop entry before KWin starts; ``kwin_screenshot()``
         saves the screen. Not in the default parts
  mutter a headless mutter, GNOME's compositor (tools/session_mutter.py), as that user, with a
         keyboard on its seat through its remote desktop, and with ``mutter_xwayland=True`` its
         Xwayland as the session's X display; not in the default parts

Parts pull in what they need: ``wm``, ``tray`` and ``field`` bring ``x``; ``kglobalaccel`` brings ``x``
and ``dbus``; ``a11y``, ``kwin`` and ``mutter`` bring ``dbus``, and so does ``sound`` on PipeWire, since WirePlumber
ends without a session bus.
``parts={"sound"}`` is a sound-only session.

Everything lives in one session directory: ``env`` (shell: ``. DIR/env``), ``env.json``,
``pids.json`` (every pid with its start time, field 22 of /proc/PID/stat), ``logs/``, and
``field.json`` / ``field.cmd`` for the text field. ``XDG_RUNTIME_DIR`` is a private directory of its
own (short, so socket paths fit), removed at stop. The session's environment removes the caller's
desktop variables (DISPLAY, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, PULSE_SERVER, ...) and sets
only those of the parts started, so a test never reaches the developer's own desktop.

Stopping signals exactly the recorded pids, newest first: SIGTERM, then SIGKILL after 5 s, and a pid
counts as gone once /proc shows it missing, a zombie, or with another start time (a reused pid);
see tools/session_processes.py.

From Python (run tests with /usr/bin/python3):

    from desktop_session import DesktopSession
    with DesktopSession(parts={"x", "dbus", "a11y", "wm", "field"}) as s:
        subprocess.run(["xdotool", "key", "alt+space"], env=s.env)
        s.wait_field(lambda f: f["text"] == "hello")

From a shell:

    tools/desktop_session.py start DIR [options]   # prints DIR/env; the session outlives the call
    tools/desktop_session.py stop DIR
    tools/desktop_session.py run [options] -- CMD ARGS...   # CMD in a fresh session; its exit code

Options: --parts x,dbus,... --no-xtest --two-monitors --scale N --stock-wm --field-kind entry|textview
--sound-server pulseaudio|pipewire.
"""

import argparse
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

from session_buses import BusSession
from session_config import SOUND_SERVERS, sound_server_from_environment
from session_field import FieldSession
from session_kwin import KwinSession
from session_mutter import MutterSession
from session_processes import SessionError, die_with_parent, proc_start_time, terminate, wait_until
from session_sound import SoundServer
from session_sway import SwaySession, remove_sway_runtime_dir
from session_tray import TraySession
from session_user import UserSession, test_user
from session_x11 import X11Session

PARTS = ("x", "dbus", "a11y", "wm", "kglobalaccel", "compositor", "sound", "tray", "sni", "field", "sway", "kwin", "mutter")
NEEDS = {"wm": {"x"}, "kglobalaccel": {"x", "dbus"}, "compositor": {"x"}, "tray": {"x"}, "field": {"x"},
         "a11y": {"dbus"}, "sni": {"dbus"}, "kwin": {"dbus"}, "mutter": {"dbus"}}
DEFAULT_PARTS = tuple(part for part in PARTS if part not in ("kglobalaccel", "compositor", "sni", "sway", "kwin", "mutter"))

# The caller's desktop variables; the session replaces them with its own or leaves them unset.
DESKTOP_VARS = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                "AT_SPI_BUS_ADDRESS", "PULSE_SERVER", "PULSE_CLIENTCONFIG", "PULSE_COOKIE",
                "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "NO_AT_BRIDGE", "QT_QPA_PLATFORM",
                "GDK_SCALE", "GDK_DPI_SCALE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI")


# ---------------------------------------------------------------- the session

class DesktopSession(UserSession, X11Session, BusSession, SoundServer, TraySession, FieldSession, SwaySession,
                     KwinSession, MutterSession):
    """The parts asked for and those they need, started in the order of PARTS by their mixins'
    ``_start_<part>``, in one environment rebuilt after each; stopped in the reverse order."""

    def __init__(self, parts=DEFAULT_PARTS, directory=None, xtest=True, two_monitors=False,
                 stock_wm=False, field_kind="entry", keep=False, detached=False, scale=1, sound_server=None,
                 sway_config="", kwin_programs=(), mutter_xwayland=False):
        unknown = set(parts) - set(PARTS)
        if unknown:
            raise ValueError(f"unknown parts: {sorted(unknown)}")
        self.sound_server = sound_server or sound_server_from_environment()
        if self.sound_server not in SOUND_SERVERS:
            raise ValueError(f"unknown sound server: {self.sound_server}")
        needs = dict(NEEDS, sound={"dbus"}) if self.sound_server == "pipewire" else NEEDS  # WirePlumber's bus
        self.parts = set(parts)
        for part in list(self.parts):
            self.parts |= needs.get(part, set())
        self.xtest = xtest
        self.two_monitors = two_monitors
        self.scale = scale
        self.stock_wm = stock_wm
        self.field_kind = field_kind
        self.sway_config = sway_config
        self.kwin_programs = kwin_programs
        self.mutter_xwayland = mutter_xwayland
        self.user = None  # (uid, gid, home) of the user the session runs as, when not root
        self.detached = detached  # CLI start: children outlive this process
        self._own_dir = directory is None
        self.keep = keep or not self._own_dir
        self.dir = os.path.abspath(directory) if directory else None
        self.env = {}
        self.vars = {}
        self.pids = []
        self._procs = {}

    # -- context manager
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    # -- paths
    def path(self, *names):
        return os.path.join(self.dir, *names)

    @property
    def runtime_dir(self):
        return self.vars.get("XDG_RUNTIME_DIR")

    # -- start
    def start(self):
        if self.dir is None:
            self.dir = tempfile.mkdtemp(prefix="desktop-session-")
        os.makedirs(self.path("logs"), exist_ok=True)
        for sub in ("config", "cache", "data", "state"):
            os.makedirs(self.path(sub), exist_ok=True)
        runtime = tempfile.mkdtemp(prefix="xdg-")  # mode 0700; kept short for socket paths
        self._save_state({"runtime_dir": runtime})
        # KWin knows the programs it grants by their executables, which it cannot read in a root
        # process, and mutter refuses root: a session with either runs as the test user, whose
        # directories these are.
        self.user = test_user() if self.parts & {"kwin", "mutter"} else None
        self.give_to_user(self.dir, runtime)
        self.vars = {"XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": self.path("config"),
                     "XDG_CACHE_HOME": self.path("cache"), "XDG_DATA_HOME": self.path("data"),
                     "XDG_STATE_HOME": self.path("state")}
        self._rebuild_env()
        try:
            for part in PARTS:
                if part in self.parts:
                    getattr(self, "_start_" + part)()
                    self._rebuild_env()
        except BaseException:
            self.stop()
            raise
        self._write_env_files()
        return self

    def _rebuild_env(self):
        env = {k: v for k, v in os.environ.items() if k not in DESKTOP_VARS}
        env.update(self.vars)
        self.env = env

    def _write_env_files(self):
        with open(self.path("env.json"), "w") as f:
            json.dump(self.vars, f, indent=1)
        lines = [f"unset {k}" for k in DESKTOP_VARS if k not in self.vars]
        lines += [f"export {k}={shlex.quote(v)}" for k, v in sorted(self.vars.items())]
        with open(self.path("env"), "w") as f:
            f.write("\n".join(lines) + "\n")

    def _save_state(self, update):
        state = self._load_state()
        state.update(update)
        with open(self.path("state.json"), "w") as f:
            json.dump(state, f)

    def _load_state(self):
        try:
            with open(self.path("state.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def spawn(self, name, argv, stdout=None, stdin=subprocess.DEVNULL, env=None):
        """Starts a process of the session, recording its pid and start time."""
        log = open(self.path("logs", name + ".log"), "ab")
        proc = subprocess.Popen(argv, stdin=stdin, stdout=stdout or log, stderr=log,
                                env=env or self.env, start_new_session=True,
                                preexec_fn=None if self.detached else die_with_parent)
        log.close()
        start = wait_until(lambda: proc_start_time(proc.pid), 5, f"{name} start time")
        self._procs[proc.pid] = proc
        self.record(name, proc.pid, start)
        return proc

    def record(self, name, pid, start=None):
        start = start if start is not None else proc_start_time(pid)
        if start is None:
            raise SessionError(f"{name}: pid {pid} is gone")
        self.pids.append({"name": name, "pid": pid, "start": start})
        with open(self.path("pids.json"), "w") as f:
            json.dump(self.pids, f, indent=1)

    def _alive(self, proc):
        return lambda: proc.poll() is None

    def _run(self, argv):
        subprocess.run(argv, env=self.env, check=True, stdout=subprocess.DEVNULL, timeout=30)

    # -- stop
    def stop(self):
        if self.dir is None:
            return
        stop_recorded(self.dir, self._procs)
        self.pids = []
        if self._own_dir and not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)


def stop_recorded(directory, children=None):
    """Stops every pid recorded in DIR/pids.json, newest first, and removes the runtime dir."""
    children = children or {}
    try:
        with open(os.path.join(directory, "pids.json")) as f:
            recorded = json.load(f)
    except (OSError, ValueError):
        recorded = []
    for entry in reversed(recorded):
        terminate(entry["pid"], entry["start"], children.get(entry["pid"]))
    for proc in children.values():
        proc.poll()  # reap whatever already ended
    try:
        os.unlink(os.path.join(directory, "pids.json"))
    except OSError:
        pass
    try:
        with open(os.path.join(directory, "state.json")) as f:
            runtime = json.load(f).get("runtime_dir")
    except (OSError, ValueError):
        runtime = None
    if runtime and os.path.basename(runtime).startswith("xdg-"):
        shutil.rmtree(runtime, ignore_errors=True)
    remove_sway_runtime_dir(directory)


# ---------------------------------------------------------------- command line

def _session_from_args(args, directory=None, detached=False):
    parts = args.parts.split(",") if args.parts else DEFAULT_PARTS
    return DesktopSession(parts=parts, directory=directory, xtest=not args.no_xtest,
                          two_monitors=args.two_monitors, scale=args.scale, stock_wm=args.stock_wm,
                          field_kind=args.field_kind, detached=detached, sound_server=args.sound_server)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Headless X11 desktop session for tests.")
    sub = parser.add_subparsers(dest="command", required=True)
    options = argparse.ArgumentParser(add_help=False)
    options.add_argument("--parts", help="comma-separated: " + ",".join(PARTS))
    options.add_argument("--no-xtest", action="store_true", help="Xvfb without XTEST")
    options.add_argument("--two-monitors", action="store_true")
    options.add_argument("--scale", type=int, default=1, choices=(1, 2, 3),
                         help="device pixels per logical pixel (HiDPI)")
    options.add_argument("--stock-wm", action="store_true",
                         help="openbox with the stock rc.xml, which holds Alt+Space")
    options.add_argument("--field-kind", choices=("entry", "textview"), default="entry")
    options.add_argument("--sound-server", choices=SOUND_SERVERS,
                         help="default: $DESKTOP_SESSION_SOUND_SERVER, else pulseaudio")
    start = sub.add_parser("start", parents=[options], help="start a session in DIR")
    start.add_argument("dir")
    stop = sub.add_parser("stop", help="stop the session in DIR")
    stop.add_argument("dir")
    run = sub.add_parser("run", parents=[options], help="run CMD in a fresh session")
    run.add_argument("cmd", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)

    if args.command == "stop":
        stop_recorded(args.dir)
        return 0
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(129))
    if args.command == "start":
        session = _session_from_args(args, directory=args.dir, detached=True)
        session.start()
        with open(session.path("env")) as f:
            sys.stdout.write(f.read())
        return 0
    cmd = args.cmd[1:] if args.cmd[:1] == ["--"] else args.cmd
    if not cmd:
        parser.error("run needs a command after --")
    with _session_from_args(args) as session:
        proc = subprocess.Popen(cmd, env=session.env)
        try:
            return proc.wait()
        except KeyboardInterrupt:
            return 130
        finally:
            # Stopped ourselves (a signal, Control-C): the command goes first, then the session.
            start = proc_start_time(proc.pid) if proc.poll() is None else None
            if start is not None:
                terminate(proc.pid, start, proc)


if __name__ == "__main__":
    sys.exit(main())
