#!/usr/bin/python3
"""A headless X11 desktop session for end-to-end tests and demos, brought up without systemd.

Parts, each optional (``PARTS`` below), started in this order:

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
         keyboard on its seat through its remote desktop; not in the default parts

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
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

from session_config import (SOUND_SERVERS, STOCK_OPENBOX_RC, free_display_numbers, openbox_config_without_alt_space,
                            selection_owner, sound_server_from_environment)
from session_processes import SessionError, die_with_parent, proc_start_time, terminate, wait_until
from session_sound import START_TIMEOUT, SoundServer
from session_kwin import KwinSession, bus_config
from session_mutter import MutterSession
from session_sway import SwaySession, remove_sway_runtime_dir
from session_user import TEST_USER, test_user, user_command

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

TOOLS_DIR = os.path.dirname(os.path.abspath(__file__))
FIELD_SCRIPT = os.path.join(TOOLS_DIR, "gtk_text_field.py")
SNI_WATCHER_SCRIPT = os.path.join(TOOLS_DIR, "status_notifier_watcher.py")
PYTHON = "/usr/bin/python3"


# ---------------------------------------------------------------- the session

class DesktopSession(SoundServer, SwaySession, KwinSession, MutterSession):
    def __init__(self, parts=DEFAULT_PARTS, directory=None, xtest=True, two_monitors=False,
                 stock_wm=False, field_kind="entry", keep=False, detached=False, scale=1, sound_server=None,
                 sway_config="", kwin_programs=()):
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

    # -- the session's user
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

    def _start_x(self):
        width = 3840 if self.two_monitors else 1920
        for attempt, n in enumerate(free_display_numbers()):
            display = f":{n}"
            argv = ["Xvfb", display, "-screen", "0", f"{width}x1080x24", "-dpi", "96",
                    "+extension", "RANDR", "-nolisten", "tcp", "-noreset"]
            if not self.xtest:
                argv += ["-extension", "XTEST"]
            proc = self.spawn("xvfb", argv)
            try:
                wait_until(lambda: subprocess.run(["xdpyinfo", "-display", display],
                                                  stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.DEVNULL).returncode == 0,
                           START_TIMEOUT, "Xvfb", alive=self._alive(proc))
                break
            except SessionError:
                if proc.poll() is None or attempt >= 20:
                    raise
                self.pids.pop()  # lost a race for this display number: take the next
        self.vars["DISPLAY"] = display
        self.vars["XDG_SESSION_TYPE"] = "x11"
        self.vars["QT_QPA_PLATFORM"] = "xcb"
        self.vars["GDK_BACKEND"] = "x11"
        if self.two_monitors:
            for monitor in (["*LEFT", "1920/508x1080/286+0+0", "screen"],
                            ["RIGHT", "1920/508x1080/286+1920+0", "none"]):
                self._run(["xrandr", "--display", display, "--setmonitor"] + monitor)
        if self.scale != 1:
            subprocess.run(["xrdb", "-display", display, "-merge"], input=f"Xft.dpi: {round(96 * self.scale)}\n",
                           text=True, env=self.env, check=True, timeout=30)
            self.vars["GDK_SCALE"] = str(self.scale)
            self.vars["GDK_DPI_SCALE"] = str(1 / self.scale)

    def _run(self, argv):
        subprocess.run(argv, env=self.env, check=True, stdout=subprocess.DEVNULL, timeout=30)

    def _start_dbus(self):
        address = f"unix:path={self.runtime_dir}/bus"
        config = ["--session"]
        if self.user is not None:
            with open(self.path("bus.conf"), "w") as f:
                f.write(bus_config(["root", TEST_USER]))
            config = [f"--config-file={self.path('bus.conf')}"]
        proc = self.spawn("dbus", ["dbus-daemon", *config, "--nofork", "--nopidfile",
                                   f"--address={address}", "--print-address=1"],
                          stdout=subprocess.PIPE)
        ready, _, _ = select.select([proc.stdout], [], [], START_TIMEOUT)
        line = proc.stdout.readline().decode().strip() if ready else ""
        proc.stdout.close()
        if not line:
            raise SessionError("dbus-daemon gave no address")
        self.vars["DBUS_SESSION_BUS_ADDRESS"] = line

    def _start_a11y(self):
        from gi.repository import GLib  # only sessions with a bus need gi
        # The accessibility bus lets in its own user and root: the session's user, whose programs
        # join it.
        self.spawn("at-spi-bus-launcher",
                   self.user_argv(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"]))
        bus = connect_bus(self.vars["DBUS_SESSION_BUS_ADDRESS"])
        wait_until(lambda: bus_has_owner(bus, "org.a11y.Bus"), START_TIMEOUT, "org.a11y.Bus")
        bus_call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                 GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))))
        address = bus_call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                           None, "(s)")[0]
        a11y = connect_bus(address)

        def pid_of(name):
            return bus_call(a11y, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                            GLib.Variant("(s)", (name,)), "(u)")[0]

        self.record("a11y-bus", pid_of("org.freedesktop.DBus"))
        bus_call(a11y, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                 "org.freedesktop.DBus.Peer", "Ping")  # activates the registry daemon
        self.record("at-spi2-registryd", pid_of("org.a11y.atspi.Registry"))
        a11y.close_sync(None)
        bus.close_sync(None)
        self.vars["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.vars["QT_ACCESSIBILITY"] = "1"

    def _start_wm(self):
        config = STOCK_OPENBOX_RC if self.stock_wm else \
            openbox_config_without_alt_space(self.path("openbox-rc.xml"))
        # Openbox runs the startup command once it has grabbed its keybinds; the EWMH check
        # window comes earlier, too early for a test that relies on a held combination.
        started = self.path("openbox-started")
        if os.path.exists(started):
            os.unlink(started)
        proc = self.spawn("openbox", ["openbox", "--sm-disable", "--config-file", config,
                                      "--startup", f"touch {shlex.quote(started)}"])
        wait_until(lambda: os.path.exists(started), START_TIMEOUT, "openbox", alive=self._alive(proc))

    def _start_kglobalaccel(self):
        # Its shortcuts file goes to the session's XDG_CONFIG_HOME.
        proc = self.spawn("kglobalaccel", ["kglobalaccel5"])
        bus = connect_bus(self.vars["DBUS_SESSION_BUS_ADDRESS"])
        wait_until(lambda: bus_has_owner(bus, "org.kde.kglobalaccel"), START_TIMEOUT, "kglobalaccel5",
                   alive=self._alive(proc))
        bus.close_sync(None)

    def _start_compositor(self):
        proc = self.spawn("xcompmgr", ["xcompmgr"])
        display = self.vars["DISPLAY"]
        wait_until(lambda: selection_owner(display, "_NET_WM_CM_S0"), START_TIMEOUT, "xcompmgr",
                   alive=self._alive(proc))

    def _start_tray(self):
        proc = self.spawn("trayer", ["trayer", "--edge", "top", "--align", "right",
                                     "--widthtype", "request", "--height", "28",
                                     "--SetDockType", "true", "--SetPartialStrut", "true"])
        display = self.vars["DISPLAY"]
        wait_until(lambda: selection_owner(display, "_NET_SYSTEM_TRAY_S0"), START_TIMEOUT,
                   "trayer", alive=self._alive(proc))

    def _start_sni(self):
        proc = self.spawn("status-notifier-watcher", [PYTHON, SNI_WATCHER_SCRIPT], stdout=subprocess.PIPE)
        ready, _, _ = select.select([proc.stdout], [], [], START_TIMEOUT)
        line = proc.stdout.readline().decode().strip() if ready else ""
        proc.stdout.close()
        if line != "ready":
            raise SessionError("the StatusNotifierWatcher did not start")

    def _start_field(self):
        for name in ("field.json", "field.cmd"):
            if os.path.lexists(self.path(name)):
                os.unlink(self.path(name))
        os.mkfifo(self.path("field.cmd"), 0o600)
        proc = self.spawn("gtk-text-field", [PYTHON, FIELD_SCRIPT, "--kind", self.field_kind,
                                             "--state", self.path("field.json"),
                                             "--commands", self.path("field.cmd")])
        self.wait_field(lambda f: f.get("ready"), alive=self._alive(proc))

    # -- the text field
    def field_state(self):
        """The field's last published state: text, focused, xid, pid, kind (see the fixture)."""
        try:
            with open(self.path("field.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def wait_field(self, predicate, timeout=START_TIMEOUT, alive=None):
        return wait_until(lambda: (lambda s: s if s and predicate(s) else None)(self.field_state()),
                          timeout, "text field", alive=alive)

    def field_command(self, command, **args):
        """Sends a command to the field: focus, set (text=...), clear, quit."""
        fd = os.open(self.path("field.cmd"), os.O_WRONLY | os.O_NONBLOCK)
        try:
            os.write(fd, (json.dumps(dict(args, cmd=command)) + "\n").encode())
        finally:
            os.close(fd)

    # -- stop
    def stop(self):
        if self.dir is None:
            return
        stop_recorded(self.dir, self._procs)
        self.pids = []
        if self._own_dir and not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)


def connect_bus(address):
    from gi.repository import Gio  # only sessions with a bus need gi
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


def bus_call(conn, dest, path, iface, method, args=None, reply="()"):
    from gi.repository import Gio, GLib
    return conn.call_sync(dest, path, iface, method, args, GLib.VariantType(reply),
                          Gio.DBusCallFlags.NONE, 10000, None).unpack()


def bus_has_owner(conn, name):
    """Whether a bus name has an owner now; never starts a service for it."""
    from gi.repository import GLib
    return bus_call(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "NameHasOwner", GLib.Variant("(s)", (name,)), "(b)")[0]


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
