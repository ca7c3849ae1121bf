#!/usr/bin/python3
"""The workspace and the focus on a headless sway, through the Wayland driver: the program of the
focused Wayland window named by its desktop entry, bringing it back, the output as the screen, and
the caret of a GTK entry read over AT-SPI, moved from its window's corner to the desktop."""
import json
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from desktop_session import DesktopSession, wait_until  # noqa: E402
from line_process import LineProcess  # noqa: E402

DRIVER = os.environ.get("WAYLAND_DRIVER", "")
ENTRY = os.path.join(HERE, "gtk_wayland_entry.py")
WAIT = 30.0
OUTPUT = {"x": 0, "y": 0, "width": 1280, "height": 800}


def start_time(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    return stat[stat.rindex(")") + 2:].split()[19]


def inside(inner, outer):
    return (outer["x"] <= inner["x"] and inner["x"] + inner["width"] <= outer["x"] + outer["width"]
            and outer["y"] <= inner["y"] and inner["y"] + inner["height"] <= outer["y"] + outer["height"])


class Driver(LineProcess):
    def __init__(self, env):
        super().__init__([DRIVER], env)
        assert json.loads(self.next_line()) == {"ready": True}, self.stderr

    def ask(self, cmd, **args):
        self.send(json.dumps(dict(args, cmd=cmd)))
        return json.loads(self.next_line())


class SwayWorkspaceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not DRIVER:
            raise unittest.SkipTest("WAYLAND_DRIVER is not set")
        if not shutil.which("sway"):
            raise unittest.SkipTest("sway is not installed")
        cls.session = DesktopSession(parts={"sway", "a11y"})
        cls.session.start()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.data = tempfile.TemporaryDirectory()
        self.addCleanup(self.data.cleanup)
        os.makedirs(os.path.join(self.data.name, "applications"))
        # Only our own desktop entries name the programs, not the machine's.
        self.env = dict(self.session.env, XDG_DATA_HOME=self.data.name, XDG_DATA_DIRS=self.data.name,
                        GDK_BACKEND="wayland")
        self.started = []

    def tearDown(self):
        for process in reversed(self.started):
            process.stop()

    def entry(self):
        """A GTK entry window, once its entry has the focus; its pid."""
        window = LineProcess(["/usr/bin/python3", ENTRY], self.env)
        self.started.append(window)
        return json.loads(window.next_line(WAIT))["pid"]

    def driver(self):
        driver = Driver(self.env)
        self.started.append(driver)
        return driver

    def focused_node(self):
        def focused(node):
            if node.get("focused"):
                return node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = focused(child)
                if found:
                    return found
            return None
        return focused(self.session.swaymsg("-t", "get_tree"))

    def front_pid(self, driver):
        return (driver.ask("frontmost")["app"] or {}).get("pid")

    def test_the_focused_window_is_in_front_named_by_its_entry_and_comes_back_when_activated(self):
        pid = self.entry()
        app_id = self.focused_node()["app_id"]
        with open(os.path.join(self.data.name, "applications", "wayland-entry.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Поле ввода\nStartupWMClass={app_id}\nExec=entry\n")
        driver = self.driver()
        app = driver.ask("frontmost")["app"]
        self.assertEqual(app, {"pid": pid, "instance": start_time(pid), "name": "Поле ввода",
                               "bundle_id": "wayland-entry"})
        other = self.entry()
        wait_until(lambda: self.front_pid(driver) == other, WAIT, "the other window in front")
        driver.ask("activate", pid=app["pid"], instance=app["instance"])
        wait_until(lambda: self.front_pid(driver) == pid, WAIT, "the first window back in front")
        self.assertFalse(driver.ask("terminated", pid=pid, instance=app["instance"])["terminated"])
        self.assertTrue(driver.ask("terminated", pid=pid, instance="1")["terminated"])

    def test_the_output_is_the_screen_and_the_pointer_stands_at_its_centre(self):
        screens = self.driver().ask("screens")
        screen = {"name": "HEADLESS-1", "frame": OUTPUT, "visible": OUTPUT}
        self.assertEqual(screens, {"screens": [screen], "main": screen})
        self.assertEqual(self.driver().ask("mouse"), {"x": 640, "y": 400})

    def test_the_caret_of_a_floating_gtk_entry_lies_inside_its_window_on_the_desktop(self):
        pid = self.entry()
        # Away from the corner, so that a caret left window-relative would fall outside.
        self.session.swaymsg(f"[pid={pid}] floating enable, resize set 400 120, move position 500 300")
        wait_until(lambda: self.focused_node()["rect"]["x"] == 500, WAIT, "the window moved")
        window = self.focused_node()["rect"]
        driver = self.driver()
        element = wait_until(lambda: driver.ask("focus")["element"], WAIT, "the entry over AT-SPI")
        self.assertEqual(element["role"], "text")
        self.assertTrue(inside(element["caret"], window), (element, window))
        self.assertTrue(inside(element["frame"], window), (element, window))
        self.assertTrue(inside(element["window_frame"], window), (element, window))


if __name__ == "__main__":
    unittest.main()
