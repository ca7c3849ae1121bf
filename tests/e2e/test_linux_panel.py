#!/usr/bin/python3
"""The indicator panel on a real X session (Xvfb, openbox, a tray with its strut): where it
lands, that it never takes the focus, which clicks it takes, and how each state looks
(screenshots saved in $BUILD_DIR)."""
import json
import os
import re
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from desktop_session import DesktopSession  # noqa: E402
from helper_process import HelperProcess  # noqa: E402
from line_process import LineProcess, wait_until  # noqa: E402

DRIVER = os.environ["LINUXUI_DRIVER"]
PYTHON = "/usr/bin/python3"
FIELD = os.path.join(HERE, "..", "..", "tools", "gtk_text_field.py")
SHOTS = os.environ.get("BUILD_DIR", ".")
LONG_ERROR = ("Не удалось распознать речь: сервер не ответил вовремя, попробуйте ещё раз чуть позже, "
              "а если ошибка повторится — проверьте подключение к сети и настройки распознавания")



class PanelSession(unittest.TestCase):
    two_monitors = False
    scale = 1
    compositor = False
    extra_parts = set()

    @classmethod
    def setUpClass(cls):
        parts = {"x", "dbus", "wm", "tray"} | ({"compositor"} if cls.compositor else set()) | cls.extra_parts
        cls.session = DesktopSession(parts=parts, two_monitors=cls.two_monitors, scale=cls.scale).start()
        cls.env = cls.session.env

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.driver = LineProcess([DRIVER], self.env)
        self.driver.expect("ready")

    def tearDown(self):
        self.driver.stop()

    def x(self, *argv):
        return subprocess.run(argv, env=self.env, check=True, capture_output=True, text=True).stdout

    def show(self, state, scale=1, screen="-"):
        self.assertEqual(self.driver.ask(f"panel-show {scale} {screen} {state}"), "ok")
        return self.window()

    def window(self):
        return int(self.driver.ask("panel-window"))

    def geometry(self, window):
        info = self.x("xwininfo", "-id", str(window))
        field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))  # noqa: E731
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def shape_extents(self, window):
        """The bounding shape's width and height, which are the window's own when it is not cut."""
        info = self.x("xwininfo", "-shape", "-id", str(window))
        shaped = re.search(r"Window shape extents:\s+(\d+)x(\d+)", info)
        return tuple(map(int, shaped.groups())) if shaped else self.geometry(window)[2:]

    def screenshot(self, window, name):
        """Saves the panel with a margin around it; fails when the picture is all one colour."""
        x, y, w, h = self.geometry(window)
        shot = os.path.join(SHOTS, f"indicator-{name}.png")
        self.x("import", "-window", "root", "-crop", f"{w + 40}x{h + 40}+{x - 20}+{y - 20}", "+repage", shot)
        spread = float(self.x("/usr/bin/convert", shot, "-format", "%[fx:standard_deviation]", "info:"))
        self.assertGreater(spread, 0.01, f"{shot} shows nothing")

    def mapped(self, window):
        return "IsViewable" in self.x("xwininfo", "-id", str(window))

    def wait_geometry(self, window, wanted):
        try:
            wait_until(f"the panel at {wanted}", lambda: self.mapped(window) and self.geometry(window) == wanted)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; it is at {self.geometry(window)}") from None

    def visible_frame(self, monitor_left=0, monitor_width=None):
        """The work area of the window manager, in X's device pixels."""
        x, y, w, h = map(int, re.findall(r"-?\d+", self.x("xprop", "-root", "_NET_WORKAREA").split("=")[1])[:4])
        if monitor_width is not None:
            x, w = monitor_left, monitor_width
        return x, y, w, h

    def expected(self, size, frame, corner=(0, 0)):
        """Centred, its bottom edge 120 above the bottom of the visible frame.

        The placement counts logical pixels; X counts device pixels, `scale` of them to a logical
        pixel, from the top-left `corner` of the screen, which stays where it is (as Qt has it)."""
        s, (cx, cy) = self.scale, corner
        vx, vy, vw, vh = frame
        vx, vy, vw, vh = cx + (vx - cx) / s, cy + (vy - cy) / s, vw / s, vh / s
        w, h = size
        x = min(max(vx + vw / 2 - w / 2, vx + 8), vx + vw - w - 8)
        y = max(vy + vh - 120 - h, vy + 8)
        return round(cx + (x - cx) * s), round(cy + (y - cy) * s), round(w * s), round(h * s)


class PanelTest(PanelSession):
    def test_listening_sits_centred_above_the_bottom_of_the_visible_frame_at_each_scale(self):
        for scale, size in ((1, (280, 72)), (1.5, (420, 108))):
            with self.subTest(scale=scale):
                window = self.show("listening", scale)
                self.wait_geometry(window, self.expected(size, self.visible_frame()))

    def test_an_error_grows_the_panel_in_place(self):
        window = self.show("listening")
        self.wait_geometry(window, self.expected((280, 72), self.visible_frame()))
        self.assertEqual(self.driver.ask(f"panel-update error:{LONG_ERROR}"), "ok")
        self.wait_geometry(window, self.expected((480, 120), self.visible_frame()))

    def test_the_panel_never_takes_the_focus(self):
        backdrop = int(self.driver.ask("backdrop 0 0 800 600"))
        wait_until("the backdrop to be active",
                   lambda: self.x("xprop", "-root", "_NET_ACTIVE_WINDOW").strip().endswith(hex(backdrop)))
        window = self.show(f"error:{LONG_ERROR}")
        wait_until("the panel", lambda: self.mapped(window))
        self.assertIn("Override Redirect State: yes", self.x("xwininfo", "-id", str(window)))
        self.assertRegex(self.x("xprop", "-id", str(window), "WM_HINTS"), "accepts input or input focus: False")
        dismiss = json.loads(self.driver.ask("panel-buttons"))["dismiss"]
        self.x("xdotool", "mousemove", str(dismiss[0] + dismiss[2] // 2), str(dismiss[1] + dismiss[3] // 2), "click", "1")
        self.assertEqual(self.driver.next_event(), "dismissed")
        self.assertTrue(self.x("xprop", "-root", "_NET_ACTIVE_WINDOW").strip().endswith(hex(backdrop)))
        self.assertEqual(self.x("xdotool", "getwindowfocus").strip(), str(backdrop))

    def test_clicks_pass_through_listening_and_only_the_buttons_answer_in_error_and_access_needed(self):
        self.driver.ask("backdrop 0 0 1920 1080")
        window = self.show("listening")
        self.wait_geometry(window, self.expected((280, 72), self.visible_frame()))
        x, y, w, h = self.geometry(window)
        self.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
        self.assertEqual(self.driver.next_event(), f"backdrop-click {x + w // 2}.000000 {y + h // 2}.000000")

        window = self.show(f"error:{LONG_ERROR}")
        self.wait_geometry(window, self.expected((480, 120), self.visible_frame()))
        x, y, w, h = self.geometry(window)
        # On the capsule's text: taken by the panel, so the backdrop hears nothing of it, and the
        # next thing heard is the dismissal.
        self.x("xdotool", "mousemove", str(x + w // 2 - 60), str(y + h // 2), "click", "1")
        dismiss = json.loads(self.driver.ask("panel-buttons"))["dismiss"]
        self.x("xdotool", "mousemove", str(dismiss[0] + dismiss[2] // 2), str(dismiss[1] + dismiss[3] // 2), "click", "1")
        self.assertEqual(self.driver.next_event(), "dismissed")
        wait_until("the panel to go", lambda: not self.mapped(window))

        window = self.show("accessNeeded")
        self.wait_geometry(window, self.expected((540, 148), self.visible_frame()))
        allow = json.loads(self.driver.ask("panel-buttons"))["openAccessHelp"]
        self.x("xdotool", "mousemove", str(allow[0] + allow[2] // 2), str(allow[1] + allow[3] // 2), "click", "1")
        self.assertEqual(self.driver.next_event(), "access-help")

    def test_screenshots_of_every_state(self):
        states = [("listening", "listening"), ("transcribing", "transcribing"), ("postprocessing", "postprocessing"),
                  ("success", "success"), ("successCopied", "successCopied"),
                  ("notice", "notice:Слишком короткая запись"), ("error", f"error:{LONG_ERROR}"),
                  ("accessNeeded", "accessNeeded")]
        for name, state in states:
            with self.subTest(state=name):
                window = self.show(state)
                if name == "listening":
                    self.driver.ask("panel-level 0.05")
                wait_until("the panel", lambda: self.mapped(window))
                time.sleep(0.3)  # let the bars settle for the picture; nothing is asserted on time
                self.screenshot(window, name)
        self.driver.ask("panel-hide")
        wait_until("the panel to go", lambda: not self.mapped(window))


    def test_without_a_compositor_the_window_is_cut_to_the_capsule(self):
        window = self.show("listening")
        self.wait_geometry(window, self.expected((280, 72), self.visible_frame()))
        width, height = self.shape_extents(window)
        self.assertLess(width, 280)
        self.assertLess(height, 72)


class CompositedPanelTest(PanelSession):
    compositor = True

    def test_with_a_compositor_the_window_keeps_its_whole_shape_and_is_see_through(self):
        for name, state, size in (("listening-composited", "listening", (280, 72)),
                                  ("error-composited", f"error:{LONG_ERROR}", (480, 120))):
            with self.subTest(state=name):
                window = self.show(state)
                self.wait_geometry(window, self.expected(size, self.visible_frame()))
                self.assertEqual(self.shape_extents(window), size)
                time.sleep(0.3)  # for the picture only
                self.screenshot(window, name)


class SecondMonitorTest(PanelSession):
    """Two monitors on a HiDPI desktop: X counts device pixels, Qt and the core logical ones, two
    device pixels to one, and each monitor keeps its top-left corner in both."""
    two_monitors = True
    scale = 2
    extra_parts = {"a11y", "sound", "field"}
    RIGHT = (1920, 1920)  # left edge and width in device pixels

    def right_monitor(self):
        return self.visible_frame(monitor_left=self.RIGHT[0], monitor_width=self.RIGHT[1])

    def test_the_panel_goes_to_the_screen_it_is_given(self):
        window = self.show("listening", 1, 1)
        self.wait_geometry(window, self.expected((280, 72), self.right_monitor(), corner=(1920, 0)))

    def field(self, title, env):
        """Another text field, started with `env` over the session's; its X window id."""
        state = os.path.join(self.session.dir, f"{title}.json")
        proc = subprocess.Popen([PYTHON, FIELD, "--title", title, "--state", state], env=dict(self.env, **env),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(proc.wait)
        self.addCleanup(proc.kill)

        def published():
            try:
                with open(state) as f:
                    return json.load(f)
            except (OSError, ValueError):
                return None
        return wait_until(f"the field {title}", lambda: (lambda f: f if f and f["focused"] else None)(published()))["xid"]

    def test_the_helpers_panel_shows_on_the_monitor_of_the_focused_field_whatever_unit_its_program_counts_in(self):
        # The pointer rests on the left-hand monitor, so a caret or frame read in the wrong unit,
        # which misses every screen or lands on the left one, shows the panel on the wrong monitor.
        at_scale_1 = {"GDK_SCALE": "1", "GDK_DPI_SCALE": "1"}
        rows = (("GTK at window scale 2, reporting two device pixels as one", None),
                ("GTK at scale 1, reporting device pixels", at_scale_1),
                ("a program without accessibility, seen as its X window", dict(at_scale_1, NO_AT_BRIDGE="1")))
        # At the top level: the tray icon docked in the tray bears the same name.
        search = ["xdotool", "search", "--maxdepth", "1", "--onlyvisible", "--name", "^Диктовка$"]
        panels = lambda: subprocess.run(search, env=self.env, capture_output=True, text=True).stdout.split()  # noqa: E731
        for number, (name, env) in enumerate(rows):
            with self.subTest(name):
                if env is None:
                    field = self.session.field_state()["xid"]
                    self.session.field_command("focus")
                else:
                    field = self.field(f"field{number}", env)
                self.x("xdotool", "windowmove", str(field), "2500", "300")
                self.x("xdotool", "mousemove", "100", "100")
                wait_until("the field in front", lambda: self.x(
                    "xprop", "-root", "_NET_ACTIVE_WINDOW").strip().endswith(hex(field)))
                try:
                    with HelperProcess(self.env) as helper:
                        helper.wait_for("ready")
                        helper.send({"type": "toggle"})
                        self.assertEqual(helper.wait_recording_attempt()[0], "started")
                        panel = int(wait_until("the helper's panel", panels)[0])
                        self.wait_geometry(panel, self.expected((280, 72), self.right_monitor(), corner=(1920, 0)))
                        self.assertTrue(self.x("xprop", "-root", "_NET_ACTIVE_WINDOW").strip().endswith(hex(field)))
                        if env is None:
                            self.assertTrue(self.session.field_state()["focused"])
                finally:
                    wait_until("the panel to go with its helper", lambda: not panels())


if __name__ == "__main__":
    unittest.main()
