#!/usr/bin/python3
"""Hotkeys and key names of the shipped helper on a real X server: key grabs against other
clients, presses from the keyboard under every lock state and layout, and the names that the
warnings show under several keymaps."""
import os
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_process import TIMEOUT, SharedSessionTestCase, taken, without_desktop  # noqa: E402
from x_client import BAD_ACCESS, LOCK, MOD1, MOD2, SHIFT, XClient  # noqa: E402

SPACE = 65  # the X keycode of the space bar (evdev)
OPTION = 2048  # the Carbon mask of Option
ALL_LOCK_STATES = (0, LOCK, MOD2, LOCK | MOD2)  # Caps Lock and Num Lock, each on or off


def option_hotkey(mac_key_code):
    return {"type": "config", "config": {"recordHotkey": {"keyCode": mac_key_code, "carbonModifiers": OPTION}}}


class DesktopTestCase(SharedSessionTestCase):
    def x_client(self):
        client = XClient(self.session.env["DISPLAY"])
        self.addCleanup(client.close)
        return client

    def run_x(self, *argv):
        subprocess.run(argv, env=self.session.env, check=True, timeout=60)

    def set_layouts(self, layouts, active_group=0):
        self.run_x("setxkbmap", "-layout", layouts)
        self.addCleanup(self.run_x, "setxkbmap", "-layout", "us")
        self.x_client().lock_group(active_group)

    def press(self, keys):
        self.run_x("xdotool", "key", keys)

    def assert_a_held_hotkey_is_one_press(self, helper):
        """Alt+Space held while the server repeats it starts one recording, which a toggle stops."""
        self.run_x("xdotool", "keydown", "alt+space")
        try:
            outcome, detail = helper.wait_recording_attempt()
            self.assertEqual(outcome, "started", detail)
            self.run_x("sleep", "1.5")  # long enough for the server to repeat the key many times
        finally:
            self.run_x("xdotool", "keyup", "alt+space")
        self.press("alt+shift+space")  # comes after every repeat on the same connection
        self.assertEqual(helper.events_until("open_transcripts"), [{"type": "open_transcripts"}])
        helper.send({"type": "toggle"})  # a recording still running is stopped
        stopped = helper.next_event()
        self.assertIn(stopped["type"], ("cancelled", "audio_ready"), stopped)


class HotkeyGrabTest(DesktopTestCase):
    parts = {"x", "dbus", "wm", "sound"}

    def test_registered_hotkeys_hold_every_lock_state_and_release_them_when_suspended(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        other = self.x_client()
        for locks in ALL_LOCK_STATES:
            self.assertEqual(other.grab_key(SPACE, MOD1 | locks), BAD_ACCESS, f"locks {locks}")
            self.assertEqual(other.grab_key(SPACE, MOD1 | SHIFT | locks), BAD_ACCESS, f"locks {locks}")
        helper.send({"type": "suspend_hotkeys"})
        helper.send({"type": "permissions"})  # answered only after the suspension took effect
        helper.wait_for("permissions")
        for locks in ALL_LOCK_STATES:
            self.assertEqual(other.grab_key(SPACE, MOD1 | locks), 0, f"locks {locks}")

    def test_a_partly_held_combination_is_taken_and_leaves_no_grab_behind(self):
        # Another program holds Alt+Space only while Caps Lock is on.
        holder = self.x_client()
        self.assertEqual(holder.grab_key(SPACE, MOD1 | LOCK), 0)
        helper = self.start_helper(self.session)
        self.assertEqual(without_desktop(helper.events_until("ready")),
                         [{"type": "warning", "message": taken("Alt+Пробел")}, {"type": "ready", "accessibility": True}])
        for locks in (0, MOD2):
            self.assertEqual(self.x_client().grab_key(SPACE, MOD1 | locks), 0, f"locks {locks}")

    def test_a_key_code_without_a_key_is_refused_with_the_x_error(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        helper.send(option_hotkey(200))
        self.assertEqual(helper.wait_for("warning")["message"],
                         "Не удалось зарегистрировать сочетание Alt+key200 (ошибка 2).")

    def test_the_same_combination_for_both_hotkeys_is_taken_for_the_second(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        both = {"keyCode": 49, "carbonModifiers": OPTION}
        helper.send({"type": "config", "config": {"recordHotkey": both, "transcriptsHotkey": both}})
        self.assertEqual(helper.wait_for("warning")["message"], taken("Alt+Пробел"))


class HotkeyPressTest(DesktopTestCase):
    parts = {"x", "dbus", "a11y", "wm", "sound"}

    def test_the_history_hotkey_is_pressed_under_every_lock_state_and_layout(self):
        cases = [
            ("us", 0, []),
            ("us", 0, ["Caps_Lock"]),
            ("us", 0, ["Num_Lock"]),
            ("us", 0, ["Caps_Lock", "Num_Lock"]),
            ("us,ru", 1, []),
        ]
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        for layouts, group, locks in cases:
            with self.subTest(layouts=layouts, group=group, locks=locks):
                self.set_layouts(layouts, group)
                for lock in locks:
                    self.press(lock)
                try:
                    self.press("alt+shift+space")
                    self.assertEqual(helper.events_until("open_transcripts"), [{"type": "open_transcripts"}])
                finally:
                    for lock in locks:
                        self.press(lock)

    def test_grabs_follow_num_lock_to_another_modifier(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        self.run_x("xmodmap", "-e", "clear mod2", "-e", "add mod3 = Num_Lock")
        self.addCleanup(self.run_x, "xmodmap", "-e", "clear mod3", "-e", "add mod2 = Num_Lock")
        self.press("Num_Lock")
        self.addCleanup(self.press, "Num_Lock")
        # The helper grabs anew once it has read the server's notice of the new mapping.
        deadline = time.monotonic() + TIMEOUT
        while True:
            self.press("alt+shift+space")
            try:
                helper.wait_for("open_transcripts", timeout=1)
                return
            except TimeoutError:
                self.assertLess(time.monotonic(), deadline, "no press came through with Num Lock on Mod3")

    def test_the_record_hotkey_starts_and_stops_a_recording(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        self.press("alt+space")
        outcome, detail = helper.wait_recording_attempt()
        self.assertEqual(outcome, "started", detail)
        self.press("alt+space")
        stopped = helper.next_event()
        self.assertIn(stopped["type"], ("cancelled", "audio_ready"), stopped)

    def test_a_held_hotkey_is_one_press(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        self.assert_a_held_hotkey_is_one_press(helper)

    def test_presses_between_configs_with_the_same_hotkeys_are_never_lost(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        # The parent sends its whole settings record on every change; the hotkeys in it stay.
        flooding = threading.Event()
        flooding.set()

        def send_configs():
            while flooding.is_set():
                helper.send({"type": "config", "config": {"sounds": False}})
                time.sleep(0.001)

        sender = threading.Thread(target=send_configs)
        sender.start()
        try:
            for attempt in range(10):
                self.press("alt+shift+space")
                try:
                    helper.wait_for("open_transcripts")
                except TimeoutError:
                    self.fail(f"press {attempt + 1} was lost while configs kept coming")
        finally:
            flooding.clear()
            sender.join()

    def test_suspended_hotkeys_ignore_presses_until_the_next_config(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        helper.send({"type": "suspend_hotkeys"})
        helper.send({"type": "permissions"})
        helper.wait_for("permissions")
        self.press("alt+shift+space")  # reaches the server before the config below is sent
        helper.send({"type": "config", "config": {}})
        helper.send({"type": "permissions"})
        helper.wait_for("permissions")
        self.press("alt+shift+space")
        self.assertEqual(helper.events_until("open_transcripts"), [{"type": "open_transcripts"}])


class KeyNameTest(DesktopTestCase):
    parts = {"x", "dbus"}  # no window manager, whose keybinds would hold some of the keys

    # Every key of the ANSI block that types a character, by macOS key code, with what a U.S.
    # layout types on it.
    US_KEYS = {
        0: "a", 1: "s", 2: "d", 3: "f", 4: "h", 5: "g", 6: "z", 7: "x", 8: "c", 9: "v", 11: "b",
        12: "q", 13: "w", 14: "e", 15: "r", 16: "y", 17: "t", 18: "1", 19: "2", 20: "3", 21: "4",
        22: "6", 23: "5", 24: "=", 25: "9", 26: "7", 27: "-", 28: "8", 29: "0", 30: "]", 31: "o",
        32: "u", 33: "[", 34: "i", 35: "p", 37: "l", 38: "j", 39: "'", 40: "k", 41: ";", 42: "\\",
        43: ",", 44: "/", 45: "n", 46: "m", 47: ".", 50: "`",
    }
    KEYSYM_NAMES = {
        "=": "equal", "-": "minus", "]": "bracketright", "[": "bracketleft", "'": "apostrophe",
        ";": "semicolon", "\\": "backslash", ",": "comma", "/": "slash", ".": "period", "`": "grave",
    }

    # The other keys of the table, with the keysym a U.S. layout gives them and their title: a
    # fixed name, a character, or the fallback for keys that type none. F13 to F20 are left out:
    # X keymaps give those positions other symbols.
    OTHER_KEYS = {
        36: ("Return", "Enter"), 48: ("Tab", "Tab"), 49: ("space", "Пробел"), 53: ("Escape", "Esc"),
        51: ("BackSpace", "key51"), 117: ("Delete", "key117"),
        54: ("Super_R", "key54"), 55: ("Super_L", "key55"), 56: ("Shift_L", "key56"), 57: ("Caps_Lock", "key57"),
        58: ("Alt_L", "key58"), 59: ("Control_L", "key59"), 60: ("Shift_R", "key60"), 61: ("Alt_R", "key61"),
        62: ("Control_R", "key62"),
        65: ("KP_Delete", "key65"), 67: ("KP_Multiply", "*"), 69: ("KP_Add", "+"), 71: ("Num_Lock", "key71"),
        75: ("KP_Divide", "/"), 76: ("KP_Enter", "key76"), 78: ("KP_Subtract", "-"), 81: ("KP_Equal", "="),
        82: ("KP_Insert", "key82"), 83: ("KP_End", "key83"), 84: ("KP_Down", "key84"), 85: ("KP_Next", "key85"),
        86: ("KP_Left", "key86"), 87: ("KP_Begin", "key87"), 88: ("KP_Right", "key88"), 89: ("KP_Home", "key89"),
        91: ("KP_Up", "key91"), 92: ("KP_Prior", "key92"),
        72: ("XF86AudioRaiseVolume", "key72"), 73: ("XF86AudioLowerVolume", "key73"),
        74: ("XF86AudioMute", "key74"),
        122: ("F1", "key122"), 120: ("F2", "key120"), 99: ("F3", "key99"), 118: ("F4", "key118"),
        96: ("F5", "key96"), 97: ("F6", "key97"), 98: ("F7", "key98"), 100: ("F8", "key100"),
        101: ("F9", "key101"), 109: ("F10", "key109"), 103: ("F11", "key103"), 111: ("F12", "key111"),
        110: ("Menu", "key110"), 114: ("Insert", "key114"), 115: ("Home", "key115"), 116: ("Prior", "key116"),
        119: ("End", "key119"), 121: ("Next", "key121"),
        123: ("Left", "key123"), 124: ("Right", "key124"), 125: ("Down", "key125"), 126: ("Up", "key126"),
    }

    def server_keycodes(self):
        """The server's keycode for each keysym at the first level of the first group."""
        table = subprocess.run(["xmodmap", "-pke"], env=self.session.env, capture_output=True, text=True,
                               check=True).stdout
        keycodes = {}
        for line in table.splitlines():
            number, _, symbols = line.removeprefix("keycode").partition("=")
            if symbols.split():
                keycodes.setdefault(symbols.split()[0], int(number))
        return keycodes

    def test_every_key_of_the_table_is_found_by_position_and_named_under_a_us_layout(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        keycodes = self.server_keycodes()
        holder = self.x_client()
        rows = {mac: (self.KEYSYM_NAMES.get(c, c), c.upper()) for mac, c in self.US_KEYS.items()}
        rows.update(self.OTHER_KEYS)
        for mac_key, (keysym, title) in rows.items():
            with self.subTest(key=mac_key, keysym=keysym):
                x_key = keycodes[keysym]
                self.assertEqual(holder.grab_key(x_key, MOD1), 0)
                try:
                    helper.send(option_hotkey(mac_key))
                    self.assertEqual(helper.wait_for("warning")["message"], taken("Alt+" + title))
                finally:
                    holder.ungrab_key(x_key, MOD1)

    # Keymap, active group, macOS key code, its X keycode, the name in the warning.
    CASES = [
        ("us,ru", 1, 12, 24, "Q"),
        ("us,ru", 1, 43, 59, ","),
        ("ru,us", 0, 6, 52, "Z"),
        ("de", 0, 16, 29, "Z"),
        ("de", 0, 41, 47, "Ö"),
        ("ru", 0, 12, 24, "key12"),  # no group types Latin
    ]

    def test_names_come_from_the_first_latin_group(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        holder = self.x_client()
        for layouts, group, mac_key, x_key, name in self.CASES:
            with self.subTest(layouts=layouts, group=group, key=mac_key):
                self.set_layouts(layouts, group)
                self.assertEqual(holder.grab_key(x_key, MOD1), 0)
                try:
                    helper.send(option_hotkey(mac_key))
                    self.assertEqual(helper.wait_for("warning")["message"], taken("Alt+" + name))
                finally:
                    holder.ungrab_key(x_key, MOD1)


if __name__ == "__main__":
    unittest.main()
