"""KGlobalAccel as a test sees it over the session bus: shortcuts of a program of the test's own,
and what KGlobalAccel says the helper's component holds. Combinations are Qt's: a Qt::Key plus
Qt's modifier bits."""
import os
import sys

from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from session_buses import bus_call, connect_bus  # noqa: E402

ALT = 0x08000000
SHIFT = 0x02000000
ALT_SPACE = ALT | 0x20
ALT_SHIFT_SPACE = ALT | SHIFT | 0x20
HELPER = "dictation-helper"  # the helper's component
SERVICE = "org.kde.kglobalaccel"
SET_PRESENT_NO_AUTOLOADING = 2 | 4


def combinations(sequences):
    """The first combination of each key sequence, as a(ai) unpacks: a tuple of one list each."""
    return [keys[0] for (keys,) in sequences if keys and keys[0]]


class KGlobalAccel:
    def __init__(self, env):
        self.bus = connect_bus(env["DBUS_SESSION_BUS_ADDRESS"])

    def close(self):
        self.bus.close_sync(None)

    def _call(self, method, args, reply="()", path="/kglobalaccel", interface="org.kde.KGlobalAccel"):
        return bus_call(self.bus, SERVICE, path, interface, method, args, reply)

    def take(self, component, action, combination):
        """Gives the action of a component of ours the combination; the combinations it got."""
        action_id = [component, action, component, action]
        self._call("doRegister", GLib.Variant("(as)", (action_id,)))
        got = self._call("setShortcutKeys", GLib.Variant("(asa(ai)u)", (
            action_id, [([combination, 0, 0, 0],)], SET_PRESENT_NO_AUTOLOADING)), "(a(ai))")[0]
        return combinations(got)

    def release(self, component, action):
        self._call("unregister", GLib.Variant("(ss)", (component, action)), "(b)")

    def titles(self, component):
        """The component's name and each of its actions' names, as KDE's shortcut settings show them."""
        path = self._call("getComponent", GLib.Variant("(s)", (component,)), "(o)")[0]
        infos = self._call("allShortcutInfos", None, "(a(ssssssaiai))", path, "org.kde.kglobalaccel.Component")[0]
        return {(info[3], info[1]) for info in infos}

    def held(self, component):
        """Each action of the component with the combinations it holds."""
        try:
            path = self._call("getComponent", GLib.Variant("(s)", (component,)), "(o)")[0]
        except GLib.Error:
            return {}  # no such component
        names = self._call("shortcutNames", None, "(as)", path, "org.kde.kglobalaccel.Component")[0]
        held = {}
        for name in names:
            keys = self._call("shortcutKeys", GLib.Variant("(as)", ([component, name, "", ""],)), "(a(ai))")[0]
            held[name] = combinations(keys)
        return held
