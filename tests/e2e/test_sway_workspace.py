#!/usr/bin/python3
"""The workspace and the focus on a headless sway, through the Wayland driver: the program of the
focused Wayland window named by its desktop entry, bringing it back, the output as the screen, and
the caret of a GTK entry read over AT-SPI, moved from its window's corner to the desktop."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_process import wait_until  # noqa: E402
from sway_fixtures import SwayTestCase  # noqa: E402

OUTPUT = {"x": 0, "y": 0, "width": 1280, "height": 800}


def start_time(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    return stat[stat.rindex(")") + 2:].split()[19]


def inside(inner, outer):
    return (outer["x"] <= inner["x"] and inner["x"] + inner["width"] <= outer["x"] + outer["width"]
            and outer["y"] <= inner["y"] and inner["y"] + inner["height"] <= outer["y"] + outer["height"])


class SwayWorkspaceTest(SwayTestCase):
    parts = {"sway", "a11y"}

    def setUp(self):
        super().setUp()
        self.data = tempfile.TemporaryDirectory()
        self.addCleanup(self.data.cleanup)
        os.makedirs(os.path.join(self.data.name, "applications"))
        # Only our own desktop entries name the programs, not the machine's.
        self.env.update(XDG_DATA_HOME=self.data.name, XDG_DATA_DIRS=self.data.name)

    def entry(self, app_id):
        """A GTK entry window with some text, once its entry has the focus; its pid."""
        return self.gtk_field(app_id, "Привет, Wayland").pid

    def front_pid(self, driver):
        return (driver.ask("frontmost")["app"] or {}).get("pid")

    def test_the_focused_window_is_in_front_named_by_its_entry_and_comes_back_when_activated(self):
        pid = self.entry("entry-window")  # not the entry's file name: StartupWMClass names it
        app_id = self.focused_app()
        with open(os.path.join(self.data.name, "applications", "wayland-entry.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Поле ввода\nStartupWMClass={app_id}\nExec=entry\n")
        driver = self.driver()
        app = driver.ask("frontmost")["app"]
        self.assertEqual(app, {"pid": pid, "instance": start_time(pid), "name": "Поле ввода",
                               "bundle_id": "wayland-entry"})
        other = self.entry("other-entry")
        wait_until("the other window in front", lambda: self.front_pid(driver) == other)
        driver.ask("activate", pid=app["pid"], instance=app["instance"])
        wait_until("the first window back in front", lambda: self.front_pid(driver) == pid)
        self.assertFalse(driver.ask("terminated", pid=pid, instance=app["instance"])["terminated"])
        self.assertTrue(driver.ask("terminated", pid=pid, instance="1")["terminated"])

    def test_the_output_is_the_screen_and_the_pointer_stands_at_its_centre(self):
        screens = self.driver().ask("screens")
        screen = {"name": "HEADLESS-1", "frame": OUTPUT, "visible": OUTPUT}
        self.assertEqual(screens, {"screens": [screen], "main": screen})
        self.assertEqual(self.driver().ask("mouse"), {"x": 640, "y": 400})

    def test_the_caret_of_a_floating_gtk_entry_lies_inside_its_window_on_the_desktop(self):
        pid = self.entry("wayland-entry")
        # Away from the corner, so that a caret left window-relative would fall outside.
        self.session.swaymsg(f"[pid={pid}] floating enable, resize set 400 120, move position 500 300")
        wait_until("the window moved", lambda: self.focused_node()["rect"]["x"] == 500)
        window = self.focused_node()["rect"]
        driver = self.driver()
        element = wait_until("the entry over AT-SPI", lambda: driver.ask("focus")["element"])
        self.assertEqual(element["role"], "text")
        self.assertTrue(inside(element["caret"], window), (element, window))
        self.assertTrue(inside(element["frame"], window), (element, window))
        self.assertTrue(inside(element["window_frame"], window), (element, window))


if __name__ == "__main__":
    unittest.main()
