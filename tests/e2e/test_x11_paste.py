#!/usr/bin/python3
"""The paste keystroke through XTest into real GTK windows and a real xterm, and the wait for the
paste target to fetch the text before the clipboard may be given back."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_harness import HERE, PYTHON, WAIT, SessionTest, stop_window, wait_until  # noqa: E402

TEXT = "Привет, мир — ёж 🎉"
RECORDER = os.path.join(HERE, "gtk_key_recorder.py")
EVDEV_V = 55  # the key in the V position
EVDEV_INSERT = 118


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

    def test_each_kind_of_window_gets_the_shortcut_it_pastes_with_and_hears_its_name(self):
        driver = self.driver()
        driver.ask("write_text", text="x")
        control_v = {"keycode": EVDEV_V, "control": True, "shift": False, "alt": False}
        control_shift_v = dict(control_v, shift=True)
        shift_insert = {"keycode": EVDEV_INSERT, "control": False, "shift": True, "alt": False}
        rows = [("xterm", "XTerm", shift_insert, "Shift+Insert"), ("urxvt", "URxvt", shift_insert, "Shift+Insert"),
                ("gnome-terminal-server", "Gnome-terminal", control_shift_v, "Ctrl+Shift+V"),
                ("kitty", "kitty", control_shift_v, "Ctrl+Shift+V"), ("gedit", "Gedit", control_v, "Ctrl+V"),
                ("gtk_text_field.py", "Firefox", control_v, "Ctrl+V")]
        for instance, wm_class, keys, name in rows:
            with self.subTest(wm_class=wm_class):
                recorder = self.key_recorder(instance, wm_class)
                self.assertEqual(driver.ask("shortcut"), {"shortcut": name})
                driver.ask("paste")
                self.assertEqual(json.loads(recorder.next_line()), keys)
                stop_window(recorder)

    def test_xterm_pastes_from_primary_and_the_users_primary_comes_back_with_the_clipboard(self):
        self.xclip_in("UTF8_STRING", b"the user's clipboard")
        selected = self.xclip_in("UTF8_STRING", "выделено мышью".encode(), selection="primary")
        typed = self.start_xterm("paste-target")
        driver = self.driver()
        driver.ask("snapshot")
        driver.ask("write_text", text=TEXT)
        ident = driver.ask_later("await_fetch", limit_ms=600_000)
        self.assertEqual(driver.ask("shortcut"), {"shortcut": "Shift+Insert"})
        driver.ask("paste")
        self.assertEqual(json.loads(driver.next_line()), {"fetched": True, "id": ident})
        wait_until(lambda: open(typed, "rb").read() == TEXT.encode(), WAIT, "the text in xterm")
        self.assertEqual(selected.wait(timeout=WAIT), 0)  # it lost PRIMARY to us and quit
        driver.ask("restore")
        self.assertEqual(self.xclip_out("UTF8_STRING"), b"the user's clipboard")
        self.assertEqual(self.xclip_out("UTF8_STRING", selection="primary"), "выделено мышью".encode())
        # A text left for a paste by hand is on PRIMARY at once, for the keys its shortcut names.
        driver.ask("write_text", text=" by hand")
        self.xdotool("key", "shift+Insert")
        wait_until(lambda: open(typed, "rb").read() == (TEXT + " by hand").encode(), WAIT, "the text pasted by hand")
        # A selection made after it is newer than the one saved: it stays.
        self.xclip_in("UTF8_STRING", b"selected later", selection="primary")
        driver.ask("restore")
        self.assertEqual(self.xclip_out("UTF8_STRING", selection="primary"), b"selected later")
        self.assertEqual(self.xclip_out("UTF8_STRING"), b"the user's clipboard")

    def test_a_focused_window_that_never_reads_the_text_leaves_the_fetch_unreceived(self):
        recorder = self.key_recorder("plain", "Plain")
        driver = self.driver()
        driver.ask("write_text", text=TEXT)
        ident = driver.ask_later("await_fetch", limit_ms=1500)
        driver.ask("paste")
        self.assertTrue(json.loads(recorder.next_line())["control"])
        self.assertEqual(json.loads(driver.next_line()), {"fetched": False, "id": ident})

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
