#!/usr/bin/python3
"""A desktop portal of the tests' own on the session bus: org.freedesktop.portal.Desktop with the
GlobalShortcuts interface and the host registry, answering as xdg-desktop-portal does: a Request
object per call on the path made from the caller's name and its handle_token, its Response
signal, a Session object per session, a session bound once, an app id required (from Register,
which must come first), and the sessions of a caller that leaves the bus closed.

A test steers it over the bus, on CONTROL_PATH with CONTROL_INTERFACE:
    Plan(s json)      how the next BindShortcuts is answered: {"response": 0|1|2,
                      "triggers": {id: description}, "refuse": [id...], "hold": bool}; held answers
                      wait for Release(). Without a plan each shortcut gets its preferred trigger,
                      described in Qt's words ("ALT+space" -> "Alt+Space").
    Release()         answers the held binds
    Activate(s id), Deactivate(s id)   the user presses or lets go of a bound shortcut
    Change(s id, s description)        the user gives a bound shortcut another trigger in the
                      desktop's settings: ShortcutsChanged on each session that has it bound
    State() -> s json {"registered": {sender: app_id}, "sessions": [{"handle", "app_id", "asked",
                      "bound"}], "closed": [{"handle", "by": "client"|"peer"}], "binds": n, "held": n}

Run: fake_portal.py ADDRESS; it prints "ready" once it owns the name.
"""
import os
import subprocess
import sys
import time

from gi.repository import Gio, GLib

from fake_remote_desktop import RemoteDesktopPortal
from portal_sessions import NAME, PATH, ControlClient, PortalSessions, sender_part

CONTROL_PATH = "/test/portal"
CONTROL_INTERFACE = "test.portal.Control"

XML = f"""
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession"><arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{{sv}})" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{{sv}}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{{sv}}"/></signal>
    <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{{sv}})"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.host.portal.Registry">
    <method name="Register"><arg type="s" direction="in"/><arg type="a{{sv}}" direction="in"/></method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""
REQUEST_XML = """
<node><interface name="org.freedesktop.portal.Request">
  <method name="Close"/>
  <signal name="Response"><arg type="u"/><arg type="a{sv}"/></signal>
</interface></node>"""
INFO = Gio.DBusNodeInfo.new_for_xml(XML)
REQUEST = Gio.DBusNodeInfo.new_for_xml(REQUEST_XML).interfaces[0]


def qt_words(trigger):
    """How KDE's portal describes a trigger: "CTRL+ALT+d" -> "Ctrl+Alt+D"."""
    return "+".join(part[:1].upper() + part[1:].lower() for part in trigger.split("+"))


class Portal(PortalSessions):
    CONTROL_PATH, CONTROL_INTERFACE = CONTROL_PATH, CONTROL_INTERFACE
    CONTROL_METHODS = """
  <method name="Release"/>
  <method name="Activate"><arg type="s" direction="in"/></method>
  <method name="Deactivate"><arg type="s" direction="in"/></method>
  <method name="Change"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>"""

    def __init__(self, conn):
        super().__init__(conn)  # sessions: handle -> {"sender", "id", "app_id", "asked", "bound"}
        self.registered = {}  # sender -> app id
        self.called = set()  # senders that made a portal call
        self.requests = {}  # path -> registration id
        self.held = []  # (request path, session handle, plan)
        self.binds = 0
        self.time = 0
        for interface in INFO.interfaces:
            conn.register_object(PATH, interface, self.portal_call, self.get_property, None)

    def get_property(self, conn, sender, path, interface, name):
        return GLib.Variant("u", 2 if interface.endswith("GlobalShortcuts") else 1)

    # -- the portal
    def portal_call(self, conn, sender, path, interface, method, params, invocation):
        if interface == "org.freedesktop.host.portal.Registry":
            app_id, _ = params.unpack()
            if sender in self.registered or sender in self.called:
                invocation.return_dbus_error("org.freedesktop.portal.Error.Failed", "Registering is done once and first")
                return
            self.registered[sender] = app_id
            invocation.return_value(None)
            return
        self.called.add(sender)
        if not self.registered.get(sender):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotAllowed", "An app id is required")
            return
        if method == "CreateSession":
            (options,) = params.unpack()
            request = self.export_request(sender, options)
            handle = self.add_session(sender, options, "session", app_id=self.registered[sender], asked=None,
                                      bound=None)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            GLib.idle_add(self.respond, request, 0, {"session_handle": GLib.Variant("s", handle)})
        elif method == "BindShortcuts":
            handle, shortcuts, _parent, options = params.unpack()
            session = self.sessions.get(handle)
            if session is None or session["sender"] != sender or session["asked"] is not None:
                invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "Invalid session")
                return
            session["asked"] = {sid: dict(props) for sid, props in shortcuts}
            self.binds += 1
            request = self.export_request(sender, options)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            plan, self.plan = self.plan, {}
            if plan.get("hold"):
                self.held.append((request, handle, plan))
            else:
                GLib.idle_add(self.answer_bind, request, handle, plan)

    def export_request(self, sender, options):
        path = f"{PATH}/request/{sender_part(sender)}/{options.get('handle_token', 'request')}"
        self.requests[path] = self.conn.register_object(path, REQUEST, self.request_call, None, None)
        return path

    def respond(self, request, response, results):
        if request not in self.requests:
            return False  # closed by the caller: no Response then
        self.conn.emit_signal(None, request, "org.freedesktop.portal.Request", "Response",
                              GLib.Variant("(ua{sv})", (response, results)))
        self.conn.unregister_object(self.requests.pop(request))
        return False

    def answer_bind(self, request, handle, plan):
        session = self.sessions.get(handle)
        if session is None:
            return self.respond(request, 2, {})
        response = plan.get("response", 0)
        bound = []
        if response == 0:
            for sid, props in session["asked"].items():
                if sid in plan.get("refuse", []):
                    continue
                trigger = plan.get("triggers", {}).get(sid, qt_words(props.get("preferred_trigger", "")))
                bound.append((sid, {"description": GLib.Variant("s", props.get("description", "")),
                                    "trigger_description": GLib.Variant("s", trigger)}))
            session["bound"] = {sid: props["trigger_description"].unpack() for sid, props in bound}
        return self.respond(request, response, {"shortcuts": GLib.Variant("a(sa{sv})", bound)} if response == 0 else {})

    def request_call(self, conn, sender, path, interface, method, params, invocation):
        if path in self.requests:
            conn.unregister_object(self.requests.pop(path))
        invocation.return_value(None)

    # -- the test's control
    def control(self, method, *args):
        if method == "Release":
            held, self.held = self.held, []
            for request, handle, plan in held:
                self.answer_bind(request, handle, plan)
        elif method in ("Activate", "Deactivate"):
            (sid,) = args
            self.time += 1
            for handle, session in self.sessions.items():
                if session["bound"] and sid in session["bound"]:
                    self.conn.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", method + "d",
                                          GLib.Variant("(osta{sv})", (handle, sid, self.time, {})))
        elif method == "Change":
            sid, trigger = args
            for handle, session in self.sessions.items():
                if session["bound"] and sid in session["bound"]:
                    session["bound"][sid] = trigger
                    changed = [(sid, {"description": GLib.Variant("s", session["asked"][sid].get("description", "")),
                                      "trigger_description": GLib.Variant("s", trigger)})]
                    self.conn.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", "ShortcutsChanged",
                                          GLib.Variant("(oa(sa{sv}))", (handle, changed)))

    def state(self):
        return {"registered": self.registered, "closed": self.closed, "binds": self.binds, "held": len(self.held),
                "sessions": [{"handle": h, "app_id": s["app_id"], "asked": s["asked"], "bound": s["bound"]}
                             for h, s in self.sessions.items()]}


class FakePortal(ControlClient):
    """The portal as a process of the test's, with its control calls."""

    CONTROL_PATH, CONTROL_INTERFACE = CONTROL_PATH, CONTROL_INTERFACE

    def __init__(self, env, timeout=30.0):
        self.env = env
        self.timeout = timeout
        self.start()

    def start(self):
        self.proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), self.env["DBUS_SESSION_BUS_ADDRESS"]],
                                     stdout=subprocess.PIPE, env=self.env)
        if self.proc.stdout.readline().strip() != b"ready":
            raise RuntimeError("the fake portal did not start")
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def close(self):
        self.bus.close_sync(None)
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()

    def restart(self):
        """The portal ends as a crash ends it, and a new one, which knows nobody, takes the name."""
        self.close()
        self.start()

    def release(self):
        self._call("Release")

    def activate(self, shortcut):
        self._call("Activate", GLib.Variant("(s)", (shortcut,)))

    def deactivate(self, shortcut):
        self._call("Deactivate", GLib.Variant("(s)", (shortcut,)))

    def change(self, shortcut, trigger):
        self._call("Change", GLib.Variant("(ss)", (shortcut, trigger)))

    def wait(self, predicate, what):
        """The state once predicate holds on it."""
        deadline = time.monotonic() + self.timeout
        while True:
            state = self.state()
            if predicate(state):
                return state
            if time.monotonic() > deadline:
                raise TimeoutError(f"the fake portal never had {what}: {state}")
            time.sleep(0.05)


def main():
    address = sys.argv[1]
    conn = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    loop = GLib.MainLoop()
    RemoteDesktopPortal(Portal(conn))

    def acquired(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(conn, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
