"""The buses of the headless desktop (tools/desktop_session.py): a D-Bus session bus, and the AT-SPI
accessibility bus on it, with ``org.a11y.Status IsEnabled`` true and the registry daemon pinged
awake (its pid is recorded on its own line, since it outlives the launcher).

A session run as the tests' unprivileged user (KWin, mutter) has a session bus that lets that user
in beside root, which runs the bus.
"""
import subprocess

from session_processes import START_TIMEOUT, SessionError, first_line, wait_until
from session_user import TEST_USER


def bus_config(users):
    """A session bus that lets these users connect; the stock one takes its own user only."""
    allowed = "".join(f'<allow user="{user}"/>' for user in users)
    return ('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
            ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
            "<busconfig>\n  <include>/usr/share/dbus-1/session.conf</include>\n"
            f'  <policy context="default">{allowed}</policy>\n</busconfig>\n')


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


class BusSession:
    """Mixed into DesktopSession, whose runtime directory, environment, user and process records it uses."""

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
        line = first_line(proc)
        if not line:
            raise SessionError("dbus-daemon gave no address")
        self.vars["DBUS_SESSION_BUS_ADDRESS"] = line

    def _name_owned(self, name):
        """Whether a name on the session bus has an owner now (the compositors' names, polled)."""
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                             env=self.env, capture_output=True, text=True, timeout=30)
        return out.returncode == 0 and "boolean true" in out.stdout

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
