#!/usr/bin/python3
"""Keeps a keyboard on a headless mutter's seat: a remote desktop session that has typed one key
(a Shift, which types nothing), held until this process ends. Prints "ready" once the key is in."""
import sys

from gi.repository import Gio, GLib

SHIFT_L = 0xFFE1


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(path, interface, method, args=None, reply="()"):
        return bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, args,
                             GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 10000, None).unpack()

    session = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession",
                   reply="(o)")[0]
    interface = "org.gnome.Mutter.RemoteDesktop.Session"
    call(session, interface, "Start")
    for pressed in (True, False):
        call(session, interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (SHIFT_L, pressed)))
    print("ready", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
