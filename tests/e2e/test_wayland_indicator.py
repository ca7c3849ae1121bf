#!/usr/bin/python3
"""The indicator on a headless sway: a layer-shell surface of the helper's own, seen in grim's
screenshots where the capsule belongs and nowhere else while a dictation runs, gone once it ends,
and never taking the keyboard from the window the user types in."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_process import wait_until  # noqa: E402
from wayland_fixtures import WaylandTestCase, overlaps  # noqa: E402
from wayland_keyboard import WaylandKeyboard  # noqa: E402
from wayland_pointer import WaylandPointer  # noqa: E402

KEY_A, KEY_ENTER = 30, 28
LISTENING = (280, 72)  # the listening panel at scale 1, as the X11 panel's test has it


class WaylandIndicatorTest(WaylandTestCase):
    """On an output of scale 1; grim's pixels are the output's device pixels."""
    parts = {"sway", "sound"}
    programs = ("grim", "foot")
    scale = 1
    sway_config = f"output HEADLESS-1 scale {scale}\n"

    def setUp(self):
        super().setUp()
        self.typed = tempfile.NamedTemporaryFile(prefix="typed-", delete=False).name
        self.addCleanup(os.unlink, self.typed)
        self.target = self.spawn(["foot", "sh", "-c", f"cat > {self.typed}"])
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
        return super().shot(f"indicator-{name}-scale{self.scale}")

    def typed_text(self):
        with open(self.typed) as f:
            return f.read()

    def test_the_capsule_shows_bottom_centre_while_dictating_and_leaves_the_keyboard_alone(self):
        # The capsule is placed on the screens the workspace reports: sway's outputs.
        helper = self.started_helper("индикатор — Wayland layer shell", "окна — sway IPC")
        before = self.steady_screen()

        helper.send({"type": "toggle"})
        outcome, detail = helper.wait_recording_attempt()
        self.assertEqual(outcome, "started", detail)
        box = wait_until("the capsule on the screen",
                         lambda: self.shot("dictating").changed_box(before))
        with self.subTest("placed where the indicator puts it"):
            self.assert_capsule(box, LISTENING, self.scale)
        # The capsule's panel alone changed the screen: nothing else of ours reached it.
        self.assertTrue(box[2] <= self.scale * LISTENING[0] and box[3] <= self.scale * LISTENING[1],
                        f"changed pixels {box}")

        # The keyboard stays with the terminal while the capsule is up.
        self.assertEqual(self.focused_window(), self.window)
        with WaylandKeyboard(self.env) as keyboard:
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
        with WaylandPointer(self.env, (ow, oh)) as pointer:
            helper = self.started_helper("окна — sway IPC")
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


class WaylandIndicatorScaledTest(WaylandIndicatorTest):
    """On an output of scale 2, where sway's layout counts logical pixels, two device pixels each."""
    scale = 2
    sway_config = f"output HEADLESS-1 scale {scale}\n"


if __name__ == "__main__":
    unittest.main()
