"""What the parts of the headless desktop are set up with: a free display number, the window
manager's and the sound server's configuration, and who owns an X selection."""

import ctypes
import os
import re

from session_processes import SessionError

STOCK_OPENBOX_RC = "/etc/xdg/openbox/rc.xml"


def selection_owner(display, selection):
    """The X window owning a selection (0 when none), via Xlib so no extra package is needed."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetSelectionOwner.restype = ctypes.c_ulong
    xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = xlib.XOpenDisplay(display.encode())
    if not dpy:
        return 0
    try:
        return xlib.XGetSelectionOwner(dpy, xlib.XInternAtom(dpy, selection.encode(), 0))
    finally:
        xlib.XCloseDisplay(dpy)


def _unix_socket_paths():
    try:
        with open("/proc/net/unix") as f:
            next(f)
            return {line.split()[-1] for line in f if len(line.split()) >= 8}
    except OSError:
        return set()


def free_display_numbers(first=20, last=999):
    """Display numbers with neither a lock file nor a listening socket (a -nolock server leaves
    only the socket, possibly in the abstract namespace)."""
    for n in range(first, last + 1):
        sockets = _unix_socket_paths()
        path = f"/tmp/.X11-unix/X{n}"
        if os.path.exists(f"/tmp/.X{n}-lock") or path in sockets or "@" + path in sockets:
            continue
        yield n


def openbox_config_without_alt_space(target):
    with open(STOCK_OPENBOX_RC) as f:
        rc = f.read()
    rc, count = re.subn(r'[ \t]*<keybind key="A-space">.*?</keybind>\n?', "", rc, flags=re.S)
    if count != 1:
        raise SessionError(f"{STOCK_OPENBOX_RC}: expected one A-space keybind, found {count}")
    with open(target, "w") as f:
        f.write(rc)
    return target


# The sound devices of the session, on either server: module and arguments as `pactl load-module`
# and default.pa take them.
SOUND_MODULES = (
    ("module-null-sink", "sink_name=speakers sink_properties=device.description=Speakers"),
    ("module-null-sink", "sink_name=micfeed rate=16000 channels=1 sink_properties=device.description=MicrophoneFeed"),
    ("module-remap-source", "master=micfeed.monitor source_name=vmic channels=1"
     ' source_properties="device.description=VirtualMicrophone device.class=sound"'),
)
DEFAULT_SINK = "speakers"
DEFAULT_SOURCE = "vmic"

SOUND_SERVERS = ("pulseaudio", "pipewire")
SOUND_SERVER_VAR = "DESKTOP_SESSION_SOUND_SERVER"


def sound_server_from_environment(environ=os.environ):
    """The sound server a session runs unless told otherwise: $DESKTOP_SESSION_SOUND_SERVER, so that
    one test file runs on PulseAudio and again on PipeWire, or PulseAudio."""
    server = environ.get(SOUND_SERVER_VAR) or "pulseaudio"
    if server not in SOUND_SERVERS:
        raise SessionError(f"{SOUND_SERVER_VAR}={server!r}: expected one of {', '.join(SOUND_SERVERS)}")
    return server


def pulse_default_pa(socket):
    return "\n".join(
        [f"load-module module-native-protocol-unix socket={socket} auth-anonymous=1"]
        + [f"load-module {module} {args}" for module, args in SOUND_MODULES]
        + [f"set-default-sink {DEFAULT_SINK}", f"set-default-source {DEFAULT_SOURCE}", ""])
