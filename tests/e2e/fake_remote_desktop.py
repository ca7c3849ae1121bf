"""The RemoteDesktop and Clipboard interfaces of the tests' desktop portal (fake_portal.py), answering
as xdg-desktop-portal-gnome does: each portal session is a session of mutter's own remote desktop
(org.gnome.Mutter.RemoteDesktop) on the same bus, whose keys and clipboard it hands on, and whose
signals it says again with the session handle and the portal's keys. Start shows a consent
"dialog" unless SelectDevices brought a restore token the portal gave and nobody used yet; each
started session gets a fresh token.

A test steers it on CONTROL_PATH with CONTROL_INTERFACE:
    Plan(s json)   how the next dialog is answered: {"response": 0|1|2}; 0 without a plan
    State() -> s json {"dialogs": n, "starts": n, "sessions": [{"handle", "devices", "token"}],
                       "closed": [{"handle", "by": "client"|"peer"}]}
"""
import uuid

from gi.repository import Gio, GLib

from portal_sessions import PATH, ControlClient, PortalSessions

MUTTER = "org.gnome.Mutter.RemoteDesktop"
MUTTER_SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
CONTROL_PATH = "/test/remote_desktop"
CONTROL_INTERFACE = "test.portal.RemoteDesktopControl"
KEYBOARD = 1

XML = """
<node>
  <interface name="org.freedesktop.portal.RemoteDesktop">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SelectDevices">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="Start">
      <arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="NotifyKeyboardKeycode">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="in"/>
    </method>
    <method name="NotifyKeyboardKeysym">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="in"/>
    </method>
    <property name="AvailableDeviceTypes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Clipboard">
    <method name="RequestClipboard"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/></method>
    <method name="SetSelection"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/></method>
    <method name="SelectionWrite">
      <arg type="o" direction="in"/><arg type="u" direction="in"/><arg type="h" direction="out"/>
    </method>
    <method name="SelectionWriteDone">
      <arg type="o" direction="in"/><arg type="u" direction="in"/><arg type="b" direction="in"/>
    </method>
    <method name="SelectionRead">
      <arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="h" direction="out"/>
    </method>
    <signal name="SelectionOwnerChanged"><arg type="o"/><arg type="a{sv}"/></signal>
    <signal name="SelectionTransfer"><arg type="o"/><arg type="s"/><arg type="u"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""
INFO = Gio.DBusNodeInfo.new_for_xml(XML)
# The portal's option keys for mutter's.
PORTAL_KEYS = {"mime-types": "mime_types", "session-is-owner": "session_is_owner"}


class RemoteDesktopPortal(PortalSessions):
    CONTROL_PATH, CONTROL_INTERFACE = CONTROL_PATH, CONTROL_INTERFACE

    def __init__(self, portal):
        """`portal` is fake_portal's Portal, whose Request objects these answer through."""
        super().__init__(portal.conn)
        # sessions: handle -> {"sender", "id", "devices", "token", "clipboard", "mutter", "subscriptions"}
        self.portal = portal
        self.tokens = set()  # given and not used yet
        self.dialogs = 0
        self.starts = 0
        for interface in INFO.interfaces:
            self.conn.register_object(PATH, interface, self.call, self.get_property, None)

    def get_property(self, conn, sender, path, interface, name):
        if name == "AvailableDeviceTypes":
            return GLib.Variant("u", KEYBOARD)
        return GLib.Variant("u", 2 if interface.endswith("RemoteDesktop") else 1)

    def mutter(self, path, interface, method, args=None, reply="()", fds=False):
        call = self.conn.call_with_unix_fd_list_sync if fds else self.conn.call_sync
        extra = (None,) if fds else ()
        return call(MUTTER, path, interface, method, args, GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 10000,
                    *extra, None)

    # -- the portal
    def call(self, conn, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "CreateSession":
            request = self.portal.export_request(sender, args[0])
            handle = self.add_session(sender, args[0], "rd", devices=None, token=None, clipboard=False, mutter=None,
                                      subscriptions=[])
            invocation.return_value(GLib.Variant("(o)", (request,)))
            GLib.idle_add(self.portal.respond, request, 0, {"session_handle": GLib.Variant("s", handle)})
            return
        session = self.sessions.get(args[0])
        if session is None or session["sender"] != sender:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "Invalid session")
            return
        try:
            getattr(self, method)(session, args, invocation)
        except GLib.Error as error:  # mutter's own, passed on by its name
            name = Gio.DBusError.get_remote_error(error) or "org.freedesktop.portal.Error.Failed"
            Gio.DBusError.strip_remote_error(error)
            invocation.return_dbus_error(name, error.message)

    def SelectDevices(self, session, args, invocation):
        options = args[1]
        session["devices"] = options.get("types", KEYBOARD)
        session["token"] = options.get("restore_token")
        session["persist"] = options.get("persist_mode", 0)
        request = self.portal.export_request(session["sender"], options)
        invocation.return_value(GLib.Variant("(o)", (request,)))
        GLib.idle_add(self.portal.respond, request, 0, {})

    def RequestClipboard(self, session, args, invocation):
        session["clipboard"] = True
        invocation.return_value(None)

    def Start(self, session, args, invocation):
        handle, _parent, options = args
        request = self.portal.export_request(session["sender"], options)
        invocation.return_value(GLib.Variant("(o)", (request,)))
        self.starts += 1
        if session["token"] in self.tokens:
            self.tokens.discard(session["token"])  # a token serves once
            response = 0
        else:
            self.dialogs += 1
            plan, self.plan = self.plan, {}
            response = plan.get("response", 0)
        if response != 0:
            GLib.idle_add(self.portal.respond, request, response, {})
            self.close_session(handle, "refused")
            return
        self.start_mutter(handle, session)
        results = {"devices": GLib.Variant("u", session["devices"] & KEYBOARD),
                   "clipboard_enabled": GLib.Variant("b", session["clipboard"])}
        if session["persist"]:
            session["token"] = str(uuid.uuid4())
            self.tokens.add(session["token"])
            results["restore_token"] = GLib.Variant("s", session["token"])
            results["persist_mode"] = GLib.Variant("u", session["persist"])
        GLib.idle_add(self.portal.respond, request, 0, results)

    def start_mutter(self, handle, session):
        path = self.mutter("/org/gnome/Mutter/RemoteDesktop", MUTTER, "CreateSession", reply="(o)").unpack()[0]
        session["mutter"] = path
        for signal in ("SelectionOwnerChanged", "SelectionTransfer", "Closed"):
            session["subscriptions"].append(self.conn.signal_subscribe(
                MUTTER, MUTTER_SESSION, signal, path, None, Gio.DBusSignalFlags.NONE,
                lambda *a, h=handle: self.mutter_signal(h, *a)))
        self.mutter(path, MUTTER_SESSION, "Start")
        if session["clipboard"]:
            self.mutter(path, MUTTER_SESSION, "EnableClipboard", GLib.Variant("(a{sv})", ({},)))

    def mutter_signal(self, handle, conn, sender, path, interface, signal, params):
        session = self.sessions.get(handle)
        if session is None:
            return
        if signal == "Closed":
            self.close_session(handle, "mutter")
        elif signal == "SelectionOwnerChanged":
            raw = params.get_child_value(0)  # each value as mutter typed it
            options = {PORTAL_KEYS.get(key, key): raw.lookup_value(key, None) for key in raw.unpack()}
            self.emit(session, signal, GLib.Variant("(oa{sv})", (handle, options)))
        else:
            mime, serial = params.unpack()
            self.emit(session, signal, GLib.Variant("(osu)", (handle, mime, serial)))

    def emit(self, session, signal, args):
        self.conn.emit_signal(session["sender"], PATH, "org.freedesktop.portal.Clipboard", signal, args)

    def started(self, session, invocation):
        if session["mutter"] is None:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "Session not started")
        return session["mutter"]

    def NotifyKeyboardKeysym(self, session, args, invocation):
        self.forward_key(session, args, invocation, "NotifyKeyboardKeysym")

    def NotifyKeyboardKeycode(self, session, args, invocation):
        self.forward_key(session, args, invocation, "NotifyKeyboardKeycode")

    def forward_key(self, session, args, invocation, method):
        if (path := self.started(session, invocation)) is None:
            return
        _handle, _options, key, state = args
        self.mutter(path, MUTTER_SESSION, method, GLib.Variant("(ub)", (key, state != 0)))
        invocation.return_value(None)

    def SetSelection(self, session, args, invocation):
        if (path := self.started(session, invocation)) is None:
            return
        options = {"mime-types": GLib.Variant("as", args[1]["mime_types"])} if "mime_types" in args[1] else {}
        self.mutter(path, MUTTER_SESSION, "SetSelection", GLib.Variant("(a{sv})", (options,)))
        invocation.return_value(None)

    def SelectionWriteDone(self, session, args, invocation):
        if (path := self.started(session, invocation)) is None:
            return
        self.mutter(path, MUTTER_SESSION, "SelectionWriteDone", GLib.Variant("(ub)", args[1:]))
        invocation.return_value(None)

    def SelectionWrite(self, session, args, invocation):
        self.forward_fd(session, invocation, "SelectionWrite", GLib.Variant("(u)", (args[1],)))

    def SelectionRead(self, session, args, invocation):
        self.forward_fd(session, invocation, "SelectionRead", GLib.Variant("(s)", (args[1],)))

    def forward_fd(self, session, invocation, method, args):
        if (path := self.started(session, invocation)) is None:
            return
        reply, fds = self.mutter(path, MUTTER_SESSION, method, args, reply="(h)", fds=True)
        invocation.return_value_with_unix_fd_list(reply, fds)

    # -- sessions
    def session_closing(self, handle, session, by):
        for subscription in session["subscriptions"]:
            self.conn.signal_unsubscribe(subscription)
        if session["mutter"] and by != "mutter":
            try:
                self.mutter(session["mutter"], MUTTER_SESSION, "Stop")
            except GLib.Error:
                pass  # gone with mutter
        if by == "mutter":
            self.conn.emit_signal(session["sender"], handle, "org.freedesktop.portal.Session", "Closed",
                                  GLib.Variant("(a{sv})", ({},)))

    # -- the test's control
    def state(self):
        return {"dialogs": self.dialogs, "starts": self.starts, "closed": self.closed,
                "sessions": [{"handle": h, "devices": s["devices"], "token": s["token"],
                              "started": s["mutter"] is not None} for h, s in self.sessions.items()]}


class RemoteDesktopControl(ControlClient):
    """The test's side, on a connection of FakePortal's."""

    CONTROL_PATH, CONTROL_INTERFACE = CONTROL_PATH, CONTROL_INTERFACE

    def __init__(self, fake_portal):
        self.portal = fake_portal

    @property
    def bus(self):
        return self.portal.bus  # a new one after the portal's restart
