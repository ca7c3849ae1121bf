#!/usr/bin/python3
"""A minimal org.kde.StatusNotifierWatcher on the session bus, which also counts as a host, so
that tray icons register as StatusNotifierItems and tests can read their menus over D-Bus.
Prints "ready" once it owns its name."""
from gi.repository import Gio, GLib

NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
XML = f"""
<node><interface name="{NAME}">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

items = {}  # "bus-name/path" -> the unique name that registered it


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def emit(signal, *args):
        bus.emit_signal(None, PATH, NAME, signal, GLib.Variant("(s)", args) if args else None)

    def call(_bus, sender, _path, _iface, method, args, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = args.unpack()
            item = sender + service if service.startswith("/") else service + "/StatusNotifierItem"
            items[item] = sender
            emit("StatusNotifierItemRegistered", item)
        invocation.return_value(None)

    def get(_bus, _sender, _path, _iface, prop):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", list(items)),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[prop]

    def owner_changed(_bus, _sender, _path, _iface, _signal, args):
        name, _old, new = args.unpack()
        if new:
            return
        for item in [i for i, owner in items.items() if name in (owner, i.split("/")[0])]:
            del items[item]
            emit("StatusNotifierItemUnregistered", item)

    bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, get, None)
    bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                         "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, owner_changed)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, lambda *_: print("ready", flush=True), None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
