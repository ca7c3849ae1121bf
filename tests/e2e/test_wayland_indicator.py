#!/usr/bin/python3
"""The indicator on a headless sway: a layer-shell surface of the helper's own, seen in grim's
screenshots where the capsule belongs and nowhere else while a dictation runs, gone once it ends,
and never taking the keyboard from the window the user types in."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_process import DesktopSession, SharedSessionTestCase  # noqa: E402
from line_process import wait_until  # noqa: E402
from wayland_keyboard import WaylandKeyboard  # noqa: E402
from wayland_pointer import WaylandPointer  # noqa: E402

SHOTS = os.environ.get("BUILD_DIR", tempfile.gettempdir())
KEY_A, KEY_ENTER = 30, 28
LISTENING = (280, 72)  # the listening panel at scale 1, as the X11 panel's test has it


class Screenshot:
    """grim's picture of the whole output, as rows of RGB bytes."""

    def __init__(self, env, name):
        ppm = subprocess.run(["grim", "-t", "ppm", "-"], env=env, capture_output=True, check=True, timeout=60).stdout
        with open(os.path.join(SHOTS, f"wayland-indicator-{name}.ppm"), "wb") as f:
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


class WaylandIndicatorTest(SharedSessionTestCase):
    """On an output of scale 1; grim's pixels are the output's device pixels."""
    parts = {"sway", "sound"}
    scale = 1

    @classmethod
    def setUpClass(cls):
        if not shutil.which("sway") or not shutil.which("grim") or not shutil.which("foot"):
            raise unittest.SkipTest("sway, grim and foot are not installed")
        cls.session = DesktopSession(parts=cls.parts, sway_config=f"output HEADLESS-1 scale {cls.scale}\n").start()

    def setUp(self):
        super().setUp()
        self.typed = tempfile.NamedTemporaryFile(prefix="typed-", delete=False).name
        self.addCleanup(os.unlink, self.typed)
        self.target = subprocess.Popen(["foot", "sh", "-c", f"cat > {self.typed}"], env=self.session.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.target.wait)
        self.addCleanup(self.target.kill)
        self.window = wait_until("the terminal focused", lambda: self.focused_window(self.target.pid))

    def focused_window(self, pid=None):
        """The id of sway's focused window (of `pid`, when given); None when another has the focus."""
        def walk(node):
            if node.get("focused") and node.get("pid") and pid in (None, node["pid"]):
                return node["id"]
            return next((found for child in node.get("nodes", []) + node.get("floating_nodes", [])
                         if (found := walk(child))), None)
        return walk(self.session.swaymsg("-t", "get_tree"))

    def shot(self, name):
        return Screenshot(self.session.env, f"{name}-scale{self.scale}")

    def typed_text(self):
        with open(self.typed) as f:
            return f.read()

    def output(self):
        rect = next(o for o in self.session.swaymsg("-t", "get_outputs") if o["active"])["rect"]
        return rect["x"], rect["y"], rect["width"], rect["height"]

    def test_the_capsule_shows_bottom_centre_while_dictating_and_leaves_the_keyboard_alone(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        helper.wait_for_log("рабочий стол: индикатор — Wayland layer shell")
        # The capsule is placed on the screens the workspace reports: sway's outputs.
        helper.wait_for_log("рабочий стол: окна — sway IPC")
        before = self.steady_screen()

        helper.send({"type": "toggle"})
        outcome, detail = helper.wait_recording_attempt()
        self.assertEqual(outcome, "started", detail)
        box = wait_until("the capsule on the screen",
                         lambda: self.shot("dictating").changed_box(before))
        with self.subTest("placed where the indicator puts it"):
            ox, oy, ow, oh = (self.scale * length for length in self.output())
            w, h = (self.scale * length for length in LISTENING)
            frame = (ox + ow // 2 - w // 2, oy + oh - self.scale * 120 - h, w, h)
            self.assertTrue(inside(box, frame), f"changed pixels {box} outside the panel's frame {frame}")
            self.assertGreater(box[2], w // 2, f"the capsule {box} is narrower than half the panel")
            self.assertLessEqual(abs(2 * box[0] + box[2] - (2 * ox + ow)), 2, f"the capsule {box} is off centre")
        # The capsule's panel alone changed the screen: nothing else of ours reached it.
        self.assertTrue(box[2] <= self.scale * LISTENING[0] and box[3] <= self.scale * LISTENING[1],
                        f"changed pixels {box}")

        # The keyboard stays with the terminal while the capsule is up.
        self.assertEqual(self.focused_window(), self.window)
        with WaylandKeyboard(self.session.env) as keyboard:
            keyboard.press([KEY_A])
            keyboard.press([KEY_ENTER])
        wait_until("the key in the terminal", lambda: self.typed_text() == "a\n")

        # A silent recording ends as too short; the capsule goes with it.
        helper.send({"type": "toggle"})
        # The terminal shows the key now, at its top-left corner; the capsule's place is as before.
        wait_until("the capsule gone", lambda: not overlaps(self.shot("after").changed_box(before), box))
        self.assertEqual(self.focused_window(), self.window)

    def test_the_error_capsules_button_takes_a_click_and_dismisses_it(self):
        ox, oy, ow, oh = self.output()
        # Made before the helper starts, so its seat has a pointer from the first.
        with WaylandPointer(self.session.env, (ow, oh)) as pointer:
            helper = self.start_helper(self.session)
            helper.wait_for("ready")
            helper.wait_for_log("рабочий стол: окна — sway IPC")
            # The cursor is in the pictures too: it rests in a corner, far from the capsule.
            pointer.move(ox, oy)
            before = self.steady_screen()
            helper.send({"type": "toggle"})
            outcome, detail = helper.wait_recording_attempt()
            self.assertEqual(outcome, "started", detail)
            helper.send({"type": "error", "message": "Сбой"})
            helper.wait_for_log("ошибка обработки")
            shown = self.steady_screen("error")
            box = shown.changed_box(before)
            # The button closes the row: a point a little inside the capsule's right end, on its
            # middle line, is on it.
            row = box[1] + box[3] // 2
            right = max(x for x in range(box[0], box[0] + box[2]) if min(shown.pixel(x, row)) > 200)
            pointer.click(ox + (right - self.scale * 30) // self.scale, oy + row // self.scale)
            pointer.move(ox, oy)
            wait_until("the capsule gone", lambda: not overlaps(self.shot("dismissed").changed_box(before), box))

    def steady_screen(self, name="before"):
        """A screenshot once the screen is still: the same as the one before it."""
        shots = [self.shot(name)]

        def settled():
            shots.append(self.shot(name))
            return shots[-2].pixels == shots[-1].pixels
        wait_until("the screen to settle", settled)
        return shots[-1]


class WaylandIndicatorScaledTest(WaylandIndicatorTest):
    """On an output of scale 2, where sway's layout counts logical pixels, two device pixels each."""
    scale = 2


if __name__ == "__main__":
    unittest.main()
