#!/usr/bin/python3
"""The workspace and the focus on a headless sway and a headless KWin, through the Wayland driver:
the program of the focused Wayland window named by its desktop entry, bringing it back once another
window took the focus, the output as the screen, and the caret of a GTK entry read over AT-SPI,
moved from its window's corner to the desktop. Each compositor's own tools place the window and
say where it is."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from desktop_session import DesktopSession, wait_until  # noqa: E402
from helper_process import HelperProcess  # noqa: E402
from line_process import Driver, LineProcess  # noqa: E402

DRIVER = os.environ.get("WAYLAND_DRIVER", "")
HELPER = os.environ.get("HELPER", "")
ENTRY = os.path.join(HERE, "gtk_wayland_entry.py")
WAIT = 30.0
OUTPUT = {"x": 0, "y": 0, "width": 1280, "height": 800}
# Away from the corner, so that a caret left window-relative would fall outside.
PLACE = {"x": 500, "y": 300, "width": 400, "height": 120}


def start_time(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    return stat[stat.rindex(")") + 2:].split()[19]


def inside(inner, outer):
    return (outer["x"] <= inner["x"] and inner["x"] + inner["width"] <= outer["x"] + outer["width"]
            and outer["y"] <= inner["y"] and inner["y"] + inner["height"] <= outer["y"] + outer["height"])


class WaylandWorkspace:
    """The tests, on the compositor a subclass brings up and places windows on."""
    output_name = None

    @classmethod
    def start_session(cls):
        raise NotImplementedError

    def argv(self, argv):
        """The command as the session runs its programs."""
        return argv

    def place(self, pid):
        """Puts the program's window at PLACE; the rectangle the compositor then gives it."""
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        if not DRIVER:
            raise unittest.SkipTest("WAYLAND_DRIVER is not set")
        cls.session = cls.start_session()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.data = tempfile.TemporaryDirectory()
        self.addCleanup(self.data.cleanup)
        os.chmod(self.data.name, 0o755)  # the session's user reads the desktop entries
        os.makedirs(os.path.join(self.data.name, "applications"))
        # Only our own desktop entries name the programs, not the machine's.
        self.env = dict(self.session.env, XDG_DATA_HOME=self.data.name, XDG_DATA_DIRS=self.data.name,
                        GDK_BACKEND="wayland")
        self.started = []

    def tearDown(self):
        for process in reversed(self.started):
            process.stop()

    def entry(self):
        """A GTK entry window, once its entry has the focus: its pid and app id."""
        window = LineProcess(self.argv(["/usr/bin/python3", ENTRY]), self.env)
        self.started.append(window)
        return json.loads(window.next_line(WAIT))

    def driver(self):
        driver = Driver(self.argv([DRIVER]), self.env)
        self.started.append(driver)
        return driver

    def front_pid(self, driver):
        return (driver.ask("frontmost")["app"] or {}).get("pid")

    def test_the_focused_window_is_in_front_named_by_its_entry_and_comes_back_when_activated(self):
        first = self.entry()
        pid = first["pid"]
        with open(os.path.join(self.data.name, "applications", "wayland-entry.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Поле ввода\nStartupWMClass={first['app_id']}\n"
                    "Exec=entry\n")
        driver = self.driver()
        app = driver.ask("frontmost")["app"]
        self.assertEqual(app, {"pid": pid, "instance": start_time(pid), "name": "Поле ввода",
                               "bundle_id": "wayland-entry"})
        other = self.entry()["pid"]
        wait_until(lambda: self.front_pid(driver) == other, WAIT, "the other window in front")
        driver.ask("activate", pid=app["pid"], instance=app["instance"])
        wait_until(lambda: self.front_pid(driver) == pid, WAIT, "the first window back in front")
        # Its entry has the keyboard again, as AT-SPI tells.
        element = wait_until(lambda: driver.ask("focus")["element"], WAIT, "the entry over AT-SPI")
        self.assertEqual(element["role"], "text")
        self.assertFalse(driver.ask("terminated", pid=pid, instance=app["instance"])["terminated"])
        self.assertTrue(driver.ask("terminated", pid=pid, instance="1")["terminated"])

    def test_the_output_is_the_screen_and_the_pointer_stands_at_its_centre(self):
        screens = self.driver().ask("screens")
        screen = {"name": self.output_name, "frame": OUTPUT, "visible": OUTPUT}
        self.assertEqual(screens, {"screens": [screen], "main": screen})
        self.assertEqual(self.driver().ask("mouse"), {"x": 640, "y": 400})

    def test_the_caret_of_a_gtk_entry_lies_inside_its_window_on_the_desktop(self):
        pid = self.entry()["pid"]
        window = self.place(pid)
        driver = self.driver()
        element = wait_until(lambda: driver.ask("focus")["element"], WAIT, "the entry over AT-SPI")
        self.assertEqual(element["role"], "text")
        self.assertTrue(inside(element["caret"], window), (element, window))
        self.assertTrue(inside(element["frame"], window), (element, window))
        self.assertTrue(inside(element["window_frame"], window), (element, window))


class SwayWorkspaceTest(WaylandWorkspace, unittest.TestCase):
    output_name = "HEADLESS-1"

    @classmethod
    def start_session(cls):
        if not shutil.which("sway"):
            raise unittest.SkipTest("sway is not installed")
        return DesktopSession(parts={"sway", "a11y"}).start()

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

    def place(self, pid):
        self.session.swaymsg(f"[pid={pid}] floating enable, resize set {PLACE['width']} {PLACE['height']}, "
                             f"move position {PLACE['x']} {PLACE['y']}")
        wait_until(lambda: self.focused_node()["rect"]["x"] == PLACE["x"], WAIT, "the window moved")
        return self.focused_node()["rect"]


class KwinWorkspaceTest(WaylandWorkspace, unittest.TestCase):
    output_name = "Virtual-0"

    @classmethod
    def start_session(cls):
        if not os.path.exists("/usr/bin/kwin_wayland"):
            raise unittest.SkipTest("KWin is not installed")
        # KWin grants its window management to the driver and the helper by their desktop entries.
        return DesktopSession(parts={"kwin", "a11y"}, kwin_programs=tuple(p for p in (DRIVER, HELPER) if p)).start()

    def argv(self, argv):
        return self.session.user_argv(argv)

    def test_the_helper_takes_the_windows_and_the_focus_from_kwins_window_management(self):
        if not HELPER:
            self.skipTest("HELPER is not set")
        with HelperProcess(self.env, HELPER, run_as=self.session.user_argv) as helper:
            helper.wait_for("ready")
            helper.wait_for_log("рабочий стол: окна — KDE window management")
            helper.wait_for_log("рабочий стол: фокус — KDE window management")

    def kwin_script(self, source):
        """Runs a KWin script; the lines it printed, from KWin's log."""
        scripts = tempfile.TemporaryDirectory()
        self.addCleanup(scripts.cleanup)
        os.chmod(scripts.name, 0o755)
        path = os.path.join(scripts.name, "script.js")
        with open(path, "w") as f:
            f.write(source)
        os.chmod(path, 0o644)
        name = f"test-{os.getpid()}-{len(self.started)}"
        log = self.session.path("logs", "kwin.log")
        with open(log, "rb") as f:
            seen = len(f.read())

        def call(method, *args):
            subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting",
                            "--method", f"org.kde.kwin.Scripting.{method}", *args], env=self.session.env,
                           check=True, stdout=subprocess.DEVNULL, timeout=60)

        def printed():
            with open(log, "rb") as f:
                text = f.read()[seen:].decode(errors="replace")
            return [line[len("js: "):] for line in text.splitlines() if line.startswith("js: ")]

        call("loadScript", path, name)
        call("start")
        try:
            return wait_until(printed, WAIT, "the KWin script's output")
        finally:
            call("unloadScript", name)

    def place(self, pid):
        lines = self.kwin_script(f"""
const place = {json.dumps(PLACE)};
for (const client of workspace.clientList()) {{
    if (client.pid != {pid}) continue;
    client.frameGeometry = place;
    const frame = client.frameGeometry;
    print(JSON.stringify({{x: frame.x, y: frame.y, width: frame.width, height: frame.height}}));
}}
""")
        return json.loads(lines[0])


if __name__ == "__main__":
    unittest.main()
