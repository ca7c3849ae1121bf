"""What the tests on a headless sway or KWin share: one session per test class, the programs a test
starts stopped after it, GTK and Qt text fields as native Wayland windows, the Wayland driver, the
helper once it has said which backends it took, the keyboard, screenshots, and the pieces of a
whole dictation (the speech into the microphone, another program's clipboard, the capsule).

    class MyTest(WaylandTestCase):
        parts = {"sway", "sound"}

        def test_something(self):
            field = self.gtk_field("dictation-field")
            helper = self.started_helper("вставка — Wayland virtual keyboard")
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from helper_process import TIMEOUT, DesktopSession, HelperProcess, SharedSessionTestCase, helper_binary  # noqa: E402  (puts tools/ on the path)
from line_process import Driver, LineProcess, wait_until  # noqa: E402
from session_kwin import KWIN_SIZE  # noqa: E402
from wayland_keyboard import KEY_LEFTALT, KEY_SPACE, WaylandKeyboard  # noqa: E402

PYTHON = "/usr/bin/python3"
WAYLAND_DRIVER = os.environ.get("WAYLAND_DRIVER", "")
GTK_ENTRY = os.path.join(HERE, "gtk_wayland_entry.py")
QT_ENTRY = os.path.join(HERE, "qt6_wayland_entry.py")
SHOTS = os.environ.get("BUILD_DIR", tempfile.gettempdir())


COMPOSITOR_PROGRAMS = {"sway": "sway", "kwin": "kwin_wayland", "mutter": "mutter"}


class WaylandTestCase(SharedSessionTestCase):
    """One headless compositor with the class's `parts` (sway, or KWin or mutter where they name it) and
    `sway_config`, skipped where it or one of the `programs` is not installed; what a test starts
    is stopped after it. Under KWin the helper and the driver run as the session's user with the
    helper's desktop entry, which is what KWin grants its fake input and window management by; the
    driver's fake input is the tests' keyboard there."""
    parts = {"sway"}
    sway_config = ""
    mutter_xwayland = False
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
        cls.session = DesktopSession(parts=cls.parts, sway_config=cls.sway_config, kwin_programs=granted,
                                     mutter_xwayland=cls.mutter_xwayland).start()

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

    # -- the compositor: its keyboard, its output, its screenshots
    @property
    def kwin(self):
        return "kwin" in self.parts

    def press(self, keys):
        """Presses the keys (the kernel's key numbers) in order and lets go in reverse, as a hand on
        a keyboard does; returns once the compositor has handled them."""
        if not hasattr(self, "keyboard"):  # one for the test, as a user has
            if self.kwin:
                self.keyboard = self.driver()
            else:
                self.keyboard = WaylandKeyboard(self.env)
                self.addCleanup(self.keyboard.close)
        if self.kwin:
            self.assertEqual(self.keyboard.ask("press", keys=keys), {"ok": True})
        else:
            self.keyboard.press(keys)

    def output(self):
        """The active output's rect as (x, y, width, height), in the compositor's logical pixels."""
        if self.kwin:
            return (0, 0, *KWIN_SIZE)
        rect = next(o for o in self.session.swaymsg("-t", "get_outputs") if o["active"])["rect"]
        return rect["x"], rect["y"], rect["width"], rect["height"]

    def shot(self, name):
        """The whole screen, kept in the build directory."""
        path = os.path.join(SHOTS, f"{'kwin' if self.kwin else 'wayland'}-{name}")
        if self.kwin:
            return Screenshot.of_pixbuf(self.session.kwin_screenshot(path + ".png"))
        return Screenshot.of_grim(self.env, path + ".ppm")

    def wait_unfocused(self, app_id):
        """Waits until a closed window has left the focus, where the compositor says; on KWin the next
        field's `ready` is its focus."""
        if not self.kwin:
            wait_until(f"{app_id} gone", lambda: self.focused_app() != app_id)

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


class MutterTestCase(WaylandTestCase):
    """The same on a headless mutter, GNOME's compositor, with the accessibility bus that tells
    which program is active there."""
    parts = {"mutter", "a11y"}


TEXT = "Съешь же ещё этих мягких французских булок 🥐"
EARLIER = {
    "text/plain": b"what the user copied",
    "text/html": "<p>what the <b>user</b> copied — ёж</p>".encode(),
    "image/png": os.urandom(3 * 1024 * 1024),  # many times what a pipe holds, both ways
}
LISTENING = (280, 72)  # the listening panel at scale 1


def digest(data):
    return hashlib.sha256(data or b"").hexdigest()


class DictationCase(WaylandTestCase):
    """Whole dictations as a user makes them: Alt+Space on the keyboard, speech into the microphone,
    Alt+Space again; with another program's clipboard before and after, as wl-paste sees it."""
    parts = {"sway", "sound", "a11y"}
    programs = ("wl-paste", "espeak-ng", "paplay")
    toggled_by_command = False  # where the desktop gives programs no global keys

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.speech = cls.session.path("speech.wav")
        subprocess.run(["espeak-ng", "-w", cls.speech, "Dictation into the text field."], check=True)

    def toggle(self):
        if not self.toggled_by_command:
            return self.press([KEY_LEFTALT, KEY_SPACE])
        # What the user's own key binding in the desktop's settings runs, as the session's user.
        run = subprocess.run(self.session.user_argv([helper_binary(), "--toggle"]), env=self.env,
                             capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "", ""))

    def record(self, helper, meanwhile=lambda: None):
        """One recording, started and stopped with the keyboard; `meanwhile` runs while it records."""
        self.toggle()
        outcome, detail = helper.wait_recording_attempt()
        self.assertEqual(outcome, "started", detail)
        subprocess.run(["paplay", "--device=micfeed", self.speech], env=self.env, check=True)
        meanwhile()
        self.toggle()
        return helper.wait_for("audio_ready")

    def dictate_into_each_field(self, helper):
        """A dictation into a Qt 6 and then a GTK 3 field, each with the capsule bottom centre while
        it records, the text in the field after, and the other program's clipboard back."""
        for toolkit, start_field in (("Qt 6", self.qt_field), ("GTK 3", self.gtk_field)):
            with self.subTest(toolkit):
                field = start_field("dictation-field")
                holder = self.hold(EARLIER)
                before = self.steady_screen(f"dictation-{toolkit[:2].lower()}-before")

                def capsule_shown():
                    box = wait_until("the capsule on the screen",
                                     lambda: self.shot(f"dictation-{toolkit[:2].lower()}-capsule").changed_box(before))
                    self.assert_capsule(box, LISTENING)
                audio = self.record(helper, capsule_shown)
                helper.send({"type": "result", "text": TEXT})
                inserted = helper.wait_for("inserted")
                self.assertTrue(inserted["ok"], inserted)
                self.assertEqual(self.field_text(field), TEXT)
                self.assertFalse(os.path.exists(audio["path"]))
                self.assert_clipboard(EARLIER)
                holder.stop()
                field.stop()
                self.wait_unfocused("dictation-field")

    # -- the clipboard, as other programs see it
    def hold(self, content):
        """Another program holds {type: bytes} through data control, in order, until it stops."""
        files = []
        for index, (mime, data) in enumerate(content.items()):
            files.append([mime, self.session.path(f"held-{index}")])
            with open(files[-1][1], "wb") as f:
                f.write(data)
        holder = self.driver()
        self.assertEqual(holder.ask("write_files", files=files).get("ok", True), True)
        wait_until("the other program holding the clipboard", lambda: self.offered() == list(content))
        return holder

    def offered(self):
        out = subprocess.run(["wl-paste", "--list-types"], env=self.env, capture_output=True, text=True, timeout=60)
        return out.stdout.split() if out.returncode == 0 else []

    def pasted(self, mime):
        out = subprocess.run(["wl-paste", "--no-newline", "--type", mime], env=self.env, capture_output=True,
                             timeout=60)
        return out.stdout if out.returncode == 0 else None

    def assert_clipboard(self, content):
        """The clipboard offers exactly `content`'s types, in order, each byte for byte."""
        try:
            wait_until("the clipboard's content", lambda: self.offered() == list(content))
        except AssertionError as timeout:
            logs = "\n".join(helper.stderr_text() for helper in self.helpers)
            raise AssertionError(f"{timeout}: {self.offered()} offered; the helper's log:\n{logs}") from None
        for mime, data in content.items():
            self.assertEqual(digest(self.pasted(mime)), digest(data), mime)


class Screenshot:
    """A picture of the whole screen as rows of RGB bytes."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @classmethod
    def of_grim(cls, env, path):
        """grim's, on wlroots compositors, saved at `path`."""
        ppm = subprocess.run(["grim", "-t", "ppm", "-"], env=env, capture_output=True, check=True, timeout=60).stdout
        with open(path, "wb") as f:
            f.write(ppm)
        magic, width, height, depth, pixels = ppm.split(maxsplit=4)
        assert magic == b"P6" and depth == b"255", "grim's PPM is 8-bit RGB"
        return cls(int(width), int(height), pixels)

    @classmethod
    def of_pixbuf(cls, image):
        """An RGBA GdkPixbuf's, as KWin's screenshots are, without the alpha."""
        data, stride, width = image.read_pixel_bytes().get_data(), image.get_rowstride(), image.get_width()
        rgb = bytearray(3 * width * image.get_height())
        for y in range(image.get_height()):
            row = data[y * stride:y * stride + 4 * width]
            for channel in range(3):
                rgb[3 * width * y + channel:3 * width * (y + 1):3] = row[channel::4]
        return cls(width, image.get_height(), bytes(rgb))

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

