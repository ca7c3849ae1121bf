#!/usr/bin/python3
"""The tray icon on a headless sway, where a bar such as waybar hosts StatusNotifierItems, and on a
headless KWin, where Plasma's panel does: the helper's item registered with the session's watcher,
its menu read and clicked over D-Bus, its icon red while recording, as on X11."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_process import wait_until  # noqa: E402
from wayland_fixtures import WaylandTestCase  # noqa: E402
from test_linux_tray import LINKS, StatusNotifierItem, mostly_red  # noqa: E402


class SwayTrayTest(WaylandTestCase):
    parts = {"sway", "dbus", "sni", "sound"}
    hotkeys = "sway IPC"

    def test_the_item_shows_the_menu_opens_the_settings_and_turns_red_while_recording(self):
        helper = self.started_helper("хоткеи — " + self.hotkeys)
        item = StatusNotifierItem(self.env["DBUS_SESSION_BUS_ADDRESS"])
        wait_until("the idle menu", lambda: item.titles() == [("Начать диктовку", True), ("-", False)] + LINKS)
        self.assertFalse(mostly_red(item.icon()))
        item.click("Настройки диктовки…")
        helper.wait_for("open_settings")
        item.click("Начать диктовку")
        helper.wait_for("recording_started")
        wait_until("the red recording icon", lambda: mostly_red(item.icon()))
        wait_until("the stop item", lambda: item.titles()[0] == ("Остановить диктовку", True))
        self.assertIn("Идёт запись", str(item.tooltip()))


class KwinTrayTest(SwayTrayTest):
    parts = {"kwin", "sni", "sound"}
    hotkeys = "KGlobalAccel"


if __name__ == "__main__":
    unittest.main()
