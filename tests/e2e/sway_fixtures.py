"""What the tests on a headless sway share: one session per test class, the programs a test starts
stopped after it, GTK and Qt text fields as native Wayland windows, the Wayland driver, the helper
once it has said which backends it took, and grim's screenshots.

    class MyTest(SwayTestCase):
        parts = {"sway", "sound"}

        def test_something(self):
            field = self.gtk_field("dictation-field")
            helper = self.started_helper("вставка — Wayland virtual keyboard")
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from helper_process import DesktopSession, HelperProcess, SharedSessionTestCase  # noqa: E402  (puts tools/ on the path)
from line_process import Driver, LineProcess, wait_until  # noqa: E402

PYTHON = "/usr/bin/python3"
WAYLAND_DRIVER = os.environ.get("WAYLAND_DRIVER", "")
GTK_ENTRY = os.path.join(HERE, "gtk_wayland_entry.py")
QT_ENTRY = os.path.join(HERE, "qt6_wayland_entry.py")
SHOTS = os.environ.get("BUILD_DIR", tempfile.gettempdir())


COMPOSITOR_PROGRAMS = {"sway": "sway", "kwin": "kwin_wayland", "mutter": "mutter"}


class SwayTestCase(SharedSessionTestCase):
    """One headless compositor with the class's `parts` (sway, or KWin or mutter where they name it) and
    `sway_config`, skipped where it or one of the `programs` is not installed; what a test starts
    is stopped after it. Under KWin the helper and the driver run as the session's user with the
    helper's desktop entry, which is what KWin grants its fake input and window management by."""
    parts = {"sway"}
    sway_config = ""
    programs = ()
    driver_class = Driver
    granted = True  # KWin: whether the helper and the driver have the desktop entry that grants them

    @classmethod
    def setUpClass(cls):
        compositors = [COMPOSITOR_PROGRAMS[part] for part in cls.parts if part in COMPOSITOR_PROGRAMS]
        missing = [p for p in (*compositors, *cls.programs) if not shutil.which(p)]
        if missing:
            raise unittest.SkipTest(f"not installed: {', '.join(missing)}")
        granted = tuple(p for p in (os.environ.get("HELPER", ""), WAYLAND_DRIVER) if p and cls.granted)
        cls.session = DesktopSession(parts=cls.parts, sway_config=cls.sway_config, kwin_programs=granted).start()

    def setUp(self):
        super().setUp()
        self.env = dict(self.session.env)
        self.started = []
        self.addCleanup(self.stop_started)

    def stop_started(self):
        for process in reversed(self.started):
            if isinstance(process, LineProcess):
                process.stop()
            elif process.poll() is None:
                process.kill()
                process.wait()

    def line_process(self, argv, env=None):
        process = LineProcess(self.session.user_argv(argv), env or self.env)
        self.started.append(process)
        return process

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(self.session.user_argv(argv), **dict({"env": self.env, "stdout": subprocess.DEVNULL,
                                                 "stderr": subprocess.DEVNULL}, **kwargs))
        self.started.append(process)
        return process

    # -- the programs
    def driver(self, env=None):
        """The Wayland driver, once it has its connection."""
        if not WAYLAND_DRIVER:
            self.skipTest("WAYLAND_DRIVER is not set")
        driver = self.driver_class(self.session.user_argv([WAYLAND_DRIVER]), env or self.env)
        self.started.append(driver)
        return driver

    def started_helper(self, *backends, env=None):
        """The shipped helper after its `ready`, once it has logged each of `backends`
        ("буфер обмена — Wayland data control"); every service is chosen by the last, the focus."""
        helper = HelperProcess(env or self.env, run_as=self.session.user_argv).start()
        self.helpers.append(helper)
        helper.wait_for("ready")
        for backend in backends:
            helper.wait_for_log("рабочий стол: " + backend)
        return helper

    def field(self, argv, env, app_id):
        """A field fixture, once it has the keyboard focus, and sway shows it focused where the
        compositor is sway; the process, with the fixture's pid as `pid`."""
        field = self.line_process(argv, env)
        ready = json.loads(field.next_line())
        self.assertTrue(ready.get("ready"), ready)
        field.pid = ready["pid"]
        self.wait_focused(app_id)
        return field

    def wait_focused(self, app_id):
        # The others tell nobody; the field's ready line says it has the keyboard focus.
        if "sway" in self.parts:
            wait_until(f"{app_id} focused in sway", lambda: self.focused_app() == app_id)

    def gtk_field(self, app_id="gtk-field", text="", env=None):
        env = dict(env or self.env, GDK_BACKEND="wayland")
        return self.field([PYTHON, GTK_ENTRY, app_id, text], env, app_id)

    def qt_field(self, app_id="qt-field", env=None):
        env = dict(env or self.env, QT_QPA_PLATFORM="wayland")
        return self.field([PYTHON, QT_ENTRY, app_id], env, app_id)

    def driver_with_our_text(self, text):
        """The driver, once it holds `text` on the clipboard as the helper puts it there."""
        driver = self.driver()
        self.assertIn("count", driver.ask("write_text", text=text))
        return driver

    def field_text(self, field):
        """The text a field reports next: the whole text after one change."""
        return json.loads(field.next_line())["text"]

    # -- what sway says
    def focused_node(self):
        """sway's focused node (a window, or the workspace when none has the focus)."""
        def walk(node):
            if node.get("focused"):
                return node
            return next((found for child in node.get("nodes", []) + node.get("floating_nodes", [])
                         if (found := walk(child))), None)
        return walk(self.session.swaymsg("-t", "get_tree")) or {}

    def focused_app(self):
        return self.focused_node().get("app_id")

    def output(self):
        """The active output's rect as (x, y, width, height), in sway's logical pixels."""
        rect = next(o for o in self.session.swaymsg("-t", "get_outputs") if o["active"])["rect"]
        return rect["x"], rect["y"], rect["width"], rect["height"]

    def shot(self, name):
        return Screenshot(self.env, name)

    def assert_capsule(self, box, size, scale=1):
        """`box`, the pixels a capsule changed, lies where the indicator puts a panel of `size`
        (logical pixels): centred on the output, 120 above its bottom, wider than half the panel."""
        ox, oy, ow, oh = (scale * length for length in self.output())
        w, h = (scale * length for length in size)
        frame = (ox + ow // 2 - w // 2, oy + oh - scale * 120 - h, w, h)
        self.assertTrue(inside(box, frame), f"changed pixels {box} outside the panel's frame {frame}")
        self.assertGreater(box[2], w // 2, f"the capsule {box} is narrower than half the panel")
        self.assertLessEqual(abs(2 * box[0] + box[2] - (2 * ox + ow)), 2, f"the capsule {box} is off centre")

    def steady_screen(self, name="before"):
        """A screenshot once the screen is still: the same as the one before it."""
        shots = [self.shot(name)]

        def settled():
            shots.append(self.shot(name))
            return shots[-2].pixels == shots[-1].pixels
        wait_until("the screen to settle", settled)
        return shots[-1]


class MutterTestCase(SwayTestCase):
    """The same on a headless mutter, GNOME's compositor, with the accessibility bus that tells
    which program is active there."""
    parts = {"mutter", "a11y"}


class Screenshot:
    """grim's picture of the whole output as rows of RGB bytes, kept in the build directory."""

    def __init__(self, env, name):
        ppm = subprocess.run(["grim", "-t", "ppm", "-"], env=env, capture_output=True, check=True, timeout=60).stdout
        with open(os.path.join(SHOTS, f"wayland-{name}.ppm"), "wb") as f:
            f.write(ppm)
        magic, width, height, depth, self.pixels = ppm.split(maxsplit=4)
        assert magic == b"P6" and depth == b"255", "grim's PPM is 8-bit RGB"
        self.width, self.height = int(width), int(height)

    def row(self, y):
        return self.pixels[3 * self.width * y:3 * self.width * (y + 1)]

    def pixel(self, x, y):
        return tuple(self.pixels[3 * (self.width * y + x):3 * (self.width * y + x) + 3])

    def changed_box(self, other):
        """The smallest (x, y, w, h) holding every pixel that differs from `other`; None when none does."""
        xs, ys = [], []
        for y in range(self.height):
            mine, theirs = self.row(y), other.row(y)
            if mine == theirs:
                continue
            columns = [x for x in range(self.width) if mine[3 * x:3 * x + 3] != theirs[3 * x:3 * x + 3]]
            xs += [columns[0], columns[-1]]
            ys.append(y)
        if not ys:
            return None
        return min(xs), ys[0], max(xs) - min(xs) + 1, ys[-1] - ys[0] + 1


def inside(box, frame):
    x, y, w, h = box
    fx, fy, fw, fh = frame
    return fx <= x and fy <= y and x + w <= fx + fw and y + h <= fy + fh


def overlaps(a, b):
    """Whether boxes (x, y, w, h) share a pixel; a missing box shares none."""
    if a is None or b is None:
        return False
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]

