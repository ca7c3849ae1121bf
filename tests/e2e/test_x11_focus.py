#!/usr/bin/python3
"""The focus reader on AT-SPI with a real GTK field, and the X input-focus window standing in for
a program that exposes no accessibility."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_harness import HERE, PYTHON, WAIT, SessionTest, wait_until  # noqa: E402

RECORDER = os.path.join(HERE, "gtk_key_recorder.py")


def inside(inner, outer):
    return (outer["x"] <= inner["x"] and inner["x"] + inner["width"] <= outer["x"] + outer["width"]
            and outer["y"] <= inner["y"] and inner["y"] + inner["height"] <= outer["y"] + outer["height"])


class FocusReaderTest(SessionTest):
    def setUp(self):
        super().setUp()
        self.session.field_command("set", text="some words")
        self.session.field_command("focus")
        self.session.wait_field(lambda f: f["focused"] and f["text"] == "some words")

    def plain_x_window(self):
        """A program without accessibility: GTK with its bridge to the bus switched off."""
        window = self.window([PYTHON, RECORDER, "plain", "Plain"], dict(self.env, NO_AT_BRIDGE="1"))
        window.next_line()
        return window

    def test_the_field_focused_before_start_up_is_found_with_its_caret_frame_and_window(self):
        element = self.driver().ask("focus")["element"]
        self.assertEqual(element["role"], "text")
        self.assertTrue(inside(element["frame"], element["window_frame"]), element)
        caret = element["caret"]
        self.assertIsNotNone(caret)
        self.assertTrue(element["frame"]["x"] <= caret["x"] <= element["frame"]["x"] + element["frame"]["width"])
        self.assertTrue(inside({**caret, "width": 0}, element["frame"]), element)

    def test_the_focus_is_followed_from_program_to_program_and_given_back(self):
        driver = self.driver()
        self.assertEqual(driver.ask("focus")["element"]["role"], "text")
        self.assertTrue(driver.ask("same_as_saved")["same"])
        self.plain_x_window()
        wait_until(lambda: not driver.ask("same_as_saved")["same"], WAIT, "the focus away from the field")
        self.assertEqual(driver.ask("saved_role")["role"], "text")  # the field still exists
        self.session.field_command("focus")
        wait_until(lambda: driver.ask("same_as_saved")["same"], WAIT, "the focus back on the field")

    def test_a_program_without_accessibility_gets_its_x_window_as_the_focused_element(self):
        window = self.plain_x_window()
        driver = self.driver()
        element = wait_until(lambda: (lambda e: e if e and e["role"] == "window" else None)(
            driver.ask("focus")["element"]), WAIT, "the plain window focused")
        self.assertIsNone(element["caret"])
        self.assertEqual((element["frame"]["width"], element["frame"]["height"]), (300.0, 200.0))
        self.assertEqual(element["window_frame"], element["frame"])
        self.assertEqual(driver.ask("focused_window", pid=window.proc.pid)["frame"], element["frame"])


if __name__ == "__main__":
    unittest.main()
