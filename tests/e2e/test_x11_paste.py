#!/usr/bin/python3
"""The paste keystroke through XTest into real GTK windows, and the wait for the paste target to
fetch the text before the clipboard may be given back."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_harness import HERE, PYTHON, SessionTest, stop_window  # noqa: E402

TEXT = "Привет, мир — ёж 🎉"
RECORDER = os.path.join(HERE, "gtk_key_recorder.py")
EVDEV_V = 55  # the key in the V position


class PasteTest(SessionTest):
    def setUp(self):
        super().setUp()
        self.session.field_command("clear")
        self.session.field_command("focus")
        self.session.wait_field(lambda f: f["focused"] and f["text"] == "")

    def key_recorder(self, instance, wm_class):
        recorder = self.window([PYTHON, RECORDER, instance, wm_class])
        self.assertIn("ready", json.loads(recorder.next_line()))
        return recorder

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def test_the_text_lands_in_the_field_and_only_the_fields_fetch_ends_the_wait(self):
        driver = self.driver()
        driver.ask("write_text", text=TEXT)
        ident = driver.ask_later("await_fetch", limit_ms=600_000)
        # A reader without the keyboard focus (as a clipboard manager is) does not end the wait.
        self.assertEqual(self.xclip_out("UTF8_STRING"), TEXT.encode())
        self.assertIn("count", driver.ask("count"))
        driver.ask("paste")
        self.session.wait_field(lambda f: f["text"] == TEXT)
        self.assertEqual(json.loads(driver.next_line()), {"fetched": True, "id": ident})

    def test_a_held_modifier_delays_the_paste_until_it_is_let_go(self):
        driver = self.driver()
        driver.ask("write_text", text="held")
        self.xdotool("keydown", "alt")
        try:
            driver.ask("paste")  # typed now, it would arrive as Control+Alt+V, which pastes nothing
        finally:
            self.xdotool("keyup", "alt")
        self.session.wait_field(lambda f: f["text"] == "held")

    def test_terminals_get_control_shift_v_and_other_programs_control_v(self):
        driver = self.driver()
        driver.ask("write_text", text="x")
        rows = [("xterm", "XTerm", True), ("gnome-terminal-server", "Gnome-terminal", True),
                ("kitty", "kitty", True), ("gedit", "Gedit", False), ("gtk_text_field.py", "Firefox", False)]
        for instance, wm_class, shift in rows:
            with self.subTest(wm_class=wm_class):
                recorder = self.key_recorder(instance, wm_class)
                driver.ask("paste")
                self.assertEqual(json.loads(recorder.next_line()),
                                 {"keycode": EVDEV_V, "control": True, "shift": shift, "alt": False})
                stop_window(recorder)

    def test_the_key_in_the_v_position_is_typed_whatever_the_layout(self):
        self.addCleanup(subprocess.run, ["setxkbmap", "us"], env=self.env, check=True)
        subprocess.run(["setxkbmap", "-layout", "us", "-variant", "dvorak"], env=self.env, check=True)
        driver = self.driver()
        driver.ask("write_text", text="x")
        recorder = self.key_recorder("gedit", "Gedit")
        driver.ask("paste")
        self.assertEqual(json.loads(recorder.next_line())["keycode"], EVDEV_V)


if __name__ == "__main__":
    unittest.main()
