"""What the interfaces of the tests' desktop portal (fake_portal.py, fake_remote_desktop.py) have
in common, as xdg-desktop-portal has it: a Session object per session on the path made from the
caller's name and its session_handle_token, closed by its caller's Close or when the caller leaves
the bus; and a control object of the test's per interface, with Plan(s json) for how the next
question is answered and State() -> s json for what the interface saw, beside methods of its own.
"""
import json

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"

SESSION_XML = """
<node><interface name="org.freedesktop.portal.Session">
  <method name="Close"/>
  <signal name="Closed"><arg type="a{sv}"/></signal>
</interface></node>"""
SESSION = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]
CONTROL_XML = """
<node><interface name="{interface}">
  <method name="Plan"><arg type="s" direction="in"/></method>
  <method name="State"><arg type="s" direction="out"/></method>{methods}
</interface></node>"""


def sender_part(sender):
    return sender[1:].replace(".", "_")


class PortalSessions:
    """The sessions of one portal interface and its control object, CONTROL_PATH with
    CONTROL_INTERFACE and the further CONTROL_METHODS (introspection XML). A subclass answers the
    interface, tells its state() and handles its further control methods in control()."""

    CONTROL_METHODS = ""

    def __init__(self, conn):
        self.conn = conn
        self.sessions = {}  # handle -> {"sender", "id", and the interface's own}
        self.closed = []
        self.plan = {}
        control = CONTROL_XML.format(interface=self.CONTROL_INTERFACE, methods=self.CONTROL_METHODS)
        conn.register_object(self.CONTROL_PATH, Gio.DBusNodeInfo.new_for_xml(control).interfaces[0],
                             self.control_call, None, None)
        conn.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                              "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, self.owner_changed)

    def add_session(self, sender, options, unnamed, **fields):
        """A new session's handle; `unnamed` names it where the caller gave no session_handle_token."""
        handle = f"{PATH}/session/{sender_part(sender)}/{options.get('session_handle_token', unnamed)}"
        self.sessions[handle] = {"sender": sender, **fields,
                                 "id": self.conn.register_object(handle, SESSION, self.session_call, None, None)}
        return handle

    def session_call(self, conn, sender, path, interface, method, params, invocation):
        self.close_session(path, "client")
        invocation.return_value(None)

    def close_session(self, handle, by):
        session = self.sessions.pop(handle, None)
        if session is None:
            return
        self.session_closing(handle, session, by)
        self.conn.unregister_object(session["id"])
        self.closed.append({"handle": handle, "by": by})

    def session_closing(self, handle, session, by):
        """What goes with a session besides its object; nothing here."""

    def owner_changed(self, conn, sender, path, interface, signal, params):
        name, _old, new = params.unpack()
        if new:
            return
        for handle in [h for h, s in self.sessions.items() if s["sender"] == name]:
            self.close_session(handle, "peer")

    def control_call(self, conn, sender, path, interface, method, params, invocation):
        if method == "State":
            invocation.return_value(GLib.Variant("(s)", (json.dumps(self.state(), ensure_ascii=False),)))
            return
        if method == "Plan":
            self.plan = json.loads(params.unpack()[0])
        else:
            self.control(method, *params.unpack())
        invocation.return_value(None)

    def control(self, method, *args):
        """The further control methods; there are none here."""


class ControlClient:
    """The test's side of a control object: CONTROL_PATH with CONTROL_INTERFACE, over self.bus."""

    def _call(self, method, args=None, reply="()"):
        return self.bus.call_sync(NAME, self.CONTROL_PATH, self.CONTROL_INTERFACE, method, args,
                                  GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 10000, None).unpack()

    def plan(self, **plan):
        self._call("Plan", GLib.Variant("(s)", (json.dumps(plan),)))

    def state(self):
        return json.loads(self._call("State", None, "(s)")[0])
