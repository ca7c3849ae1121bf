#!/usr/bin/python3
"""A small stand-in for logind's sleep handling, on the bus named by DBUS_SYSTEM_BUS_ADDRESS.

It serves Manager.Inhibit (handing out one end of a pipe as the inhibitor) and emits
PrepareForSleep on command. Lines on standard output: "ready", "inhibit WHAT MODE" for each
inhibitor taken, "released NS" when an inhibitor's last copy is closed, NS being the monotonic clock in nanoseconds. Lines on standard input:
"sleep" emits PrepareForSleep(true), "wake" emits PrepareForSleep(false).
"""
import os
import sys
import time

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit">
      <arg name="what" type="s" direction="in"/>
      <arg name="who" type="s" direction="in"/>
      <arg name="why" type="s" direction="in"/>
      <arg name="mode" type="s" direction="in"/>
      <arg name="fd" type="h" direction="out"/>
    </method>
    <signal name="PrepareForSleep"><arg name="start" type="b"/></signal>
  </interface>
</node>
"""
PATH = "/org/freedesktop/login1"
MANAGER = "org.freedesktop.login1.Manager"


def say(line):
    print(line, flush=True)


def released(fd, _condition):
    os.close(fd)
    say(f"released {time.monotonic_ns()}")
    return GLib.SOURCE_REMOVE


def call(_bus, _sender, _path, _interface, method, args, invocation):
    if method != "Inhibit":
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)
        return
    what, _who, _why, mode = args.unpack()
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    fds.append(write_end)
    os.close(write_end)  # the list holds its own copy; ours must not keep the pipe open
    invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)), fds)
    GLib.io_add_watch(read_end, GLib.PRIORITY_DEFAULT, GLib.IO_HUP | GLib.IO_ERR, released)
    say(f"inhibit {what} {mode}")


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object(PATH, node.interfaces[0], call, None, None)
    loop = GLib.MainLoop()

    def command(_source, _condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return GLib.SOURCE_REMOVE
        word = line.strip()
        if word in ("sleep", "wake"):
            bus.emit_signal(None, PATH, MANAGER, "PrepareForSleep", GLib.Variant("(b)", (word == "sleep",)))
            bus.flush_sync(None)
            say("sent")
        return GLib.SOURCE_CONTINUE

    def acquired(*_):
        say("ready")

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.login1", Gio.BusNameOwnerFlags.NONE, acquired, None)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, command)
    loop.run()


if __name__ == "__main__":
    main()
