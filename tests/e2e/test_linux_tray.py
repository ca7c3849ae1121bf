#!/usr/bin/python3
"""The tray icon of the shipped helper as a StatusNotifierItem: its menu read and clicked over
com.canonical.dbusmenu, its icon while recording, and the XEmbed tray where no watcher runs.
Whatever the tray, every click on the icon presents the menu."""
import os
import re
import subprocess
import sys
import unittest

from gi.repository import Gio, GLib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from desktop_session import DesktopSession  # noqa: E402
from session_processes import PYTHON  # noqa: E402
from session_tray import SNI_WATCHER_SCRIPT  # noqa: E402
from helper_process import HelperProcess  # noqa: E402
from line_process import wait_until  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
LINKS = [("Все транскрибации…", True), ("Настройки диктовки…", True), ("Открыть Орвант", True)]


class StatusNotifierItem:
    """The one item registered with the session's watcher, read as a tray host would."""

    def __init__(self, address):
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        items = wait_until("a registered tray item", self.registered)
        self.service, path = items[0].split("/", 1)
        self.path = "/" + path
        self.menu_path = self.prop(self.service, self.path, ITEM, "Menu")

    def registered(self):
        try:
            return self.prop(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredStatusNotifierItems")
        except GLib.Error:  # no watcher on the bus yet
            return None

    def call(self, dest, path, iface, method, args, reply):
        return self.bus.call_sync(dest, path, iface, method, args, GLib.VariantType(reply) if reply else None,
                                  Gio.DBusCallFlags.NONE, 10000, None)

    def prop(self, dest, path, iface, name):
        return self.call(dest, path, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (iface, name)), "(v)").unpack()[0]

    def menu(self):
        """(id, label, enabled) per entry, a separator as (id, "-", False), top to bottom."""
        _, (_, _, children) = self.call(self.service, self.menu_path, MENU, "GetLayout",
                                        GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
        entries = []
        for child in children:
            ident, props, _ = child
            if not props.get("visible", True):
                continue
            if props.get("type") == "separator":
                entries.append((ident, "-", False))
            else:
                entries.append((ident, props.get("label", ""), props.get("enabled", True)))
        return entries

    def titles(self):
        return [(label, enabled) for _, label, enabled in self.menu()]

    def click(self, label):
        ident = next(i for i, title, _ in self.menu() if title == label)
        self.call(self.service, self.menu_path, MENU, "Event",
                  GLib.Variant("(isvu)", (ident, "clicked", GLib.Variant("s", ""), 0)), None)

    def icon(self):
        """The largest pixmap as (width, height, ARGB bytes)."""
        pixmaps = self.prop(self.service, self.path, ITEM, "IconPixmap")
        return max(pixmaps, key=lambda p: p[0])

    def tooltip(self):
        return self.prop(self.service, self.path, ITEM, "ToolTip")


def x(env, *argv):
    return subprocess.run(argv, env=env, capture_output=True, text=True).stdout


def choose_from_presented_menu(test, helper, env):
    """Waits for the helper's menu to pop up as a window of its own, chooses "Настройки
    диктовки…" (second from the bottom) with the keyboard, and waits for it to close."""
    # At the top level, so neither an icon docked in a tray nor a hidden panel counts.
    def menus():
        return x(env, "xdotool", "search", "--maxdepth", "1", "--onlyvisible", "--pid", str(helper.proc.pid)).split()
    wait_until("the menu on screen", menus)
    x(env, "xdotool", "key", "Up", "Up", "Return")
    test.assertEqual(helper.wait_for("open_settings")["type"], "open_settings")
    wait_until("the menu closed", lambda: not menus())


def mostly_red(icon):
    width, height, data = icon
    pixels = [bytes(data[i:i + 4]) for i in range(0, len(data), 4)]
    painted = [p for p in pixels if p[0] > 128]  # alpha first, network order
    return painted and sum(1 for a, r, g, b in painted if r > 180 and g < 110 and b < 110) > len(painted) / 2


class TrayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = DesktopSession(parts={"x", "dbus", "wm", "sound", "sni"}).start()

        cls.speech = cls.session.path("speech.wav")
        subprocess.run(["espeak-ng", "-w", cls.speech, "A short dictation for the tray."], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.helper = HelperProcess(self.session.env).start()
        self.helper.wait_for("ready")
        self.item = StatusNotifierItem(self.session.env["DBUS_SESSION_BUS_ADDRESS"])

    def tearDown(self):
        self.helper.kill()

    def test_the_menu_lists_recent_transcripts_cut_to_48_characters_and_opens_the_settings(self):
        wait_until("the idle menu", lambda: self.item.titles() == [("Начать диктовку", True), ("-", False)] + LINKS)
        exact = "а" * 48
        longer = "б" * 49
        self.helper.send({"type": "recent", "items": [{"id": 1, "text": exact}, {"id": 2, "text": longer},
                                                      {"id": 3, "text": "третий"}, {"id": 4, "text": "четвёртый"},
                                                      {"id": 5, "text": "пятый"}]})
        wanted = [("Начать диктовку", True), ("-", False), ("Последние", False), (exact, True),
                  ("б" * 48 + "…", True), ("третий", True), ("-", False)] + LINKS
        wait_until("the recent entries", lambda: self.item.titles() == wanted)
        self.item.click("Настройки диктовки…")
        self.helper.wait_for("open_settings")

    def test_the_icon_turns_red_while_recording(self):
        self.assertFalse(mostly_red(self.item.icon()))
        self.assertIn("Диктовка", str(self.item.tooltip()))
        self.helper.send({"type": "toggle"})
        self.helper.wait_for("recording_started")
        wait_until("the red recording icon", lambda: mostly_red(self.item.icon()))
        wait_until("the stop item", lambda: self.item.titles()[0] == ("Остановить диктовку", True))
        self.assertIn("Идёт запись", str(self.item.tooltip()))

    def test_every_click_a_host_passes_on_presents_the_menu(self):
        # Hosts that draw the exported menu themselves never ask; these are the clicks they pass on.
        for click, method in (("left", "Activate"), ("right", "ContextMenu"), ("middle", "SecondaryActivate")):
            with self.subTest(click=click):
                self.item.call(self.item.service, self.item.path, ITEM, method, GLib.Variant("(ii)", (600, 400)), None)
                choose_from_presented_menu(self, self.helper, self.session.env)

    def test_while_the_parent_transcribes_the_toggle_is_disabled_and_the_icon_is_not_red(self):
        self.helper.send({"type": "toggle"})
        self.helper.wait_for("recording_started")
        subprocess.run(["paplay", "--device=micfeed", self.speech], env=self.session.env, check=True)
        self.helper.send({"type": "toggle"})
        self.helper.wait_for("audio_ready")
        wait_until("the disabled toggle", lambda: self.item.titles()[0] == ("Начать диктовку", False))
        self.assertFalse(mostly_red(self.item.icon()))


class LateHostTest(unittest.TestCase):
    """No tray of either kind when the helper starts: the icon appears with the first that does."""

    def setUp(self):
        self.session = DesktopSession(parts={"x", "dbus", "wm"}).start()
        self.helper = HelperProcess(self.session.env).start()
        self.helper.wait_for("ready")

    def tearDown(self):
        self.helper.kill()
        self.session.stop()

    def test_a_watcher_that_comes_later_gets_a_status_notifier_item(self):
        self.session.spawn("status-notifier-watcher", [PYTHON, SNI_WATCHER_SCRIPT])
        item = StatusNotifierItem(self.session.env["DBUS_SESSION_BUS_ADDRESS"])
        wait_until("the menu", lambda: item.titles()[:1] == [("Начать диктовку", True)])

    def test_a_system_tray_that_comes_later_docks_the_icon_named_and_opening_the_menu_on_either_click(self):
        env = self.session.env
        self.session._start_tray()

        def docked():
            for tray in x(env, "xdotool", "search", "--class", "trayer").split():
                found = re.search(r'^\s*(0x[0-9a-f]+) .*\("dictation-helper" ', x(env, "xwininfo", "-tree", "-id", tray), re.M)
                if found:
                    return int(found.group(1), 16)
        icon = wait_until("the icon in the tray", docked)
        names = x(env, "xprop", "-id", str(icon), "_NET_WM_NAME", "WM_NAME")
        self.assertEqual(names.count('"Диктовка"'), 2, names)

        info = x(env, "xwininfo", "-id", str(icon))
        corner = [int(re.search(rf"Absolute upper-left {axis}:\s+(-?\d+)", info).group(1)) for axis in "XY"]
        for click, button in (("left", "1"), ("right", "3")):
            with self.subTest(click=click):
                x(env, "xdotool", "mousemove", str(corner[0] + 5), str(corner[1] + 5), "click", button)
                choose_from_presented_menu(self, self.helper, env)


if __name__ == "__main__":
    unittest.main()
