#!/usr/bin/python3
"""Hotkeys of the shipped helper on a headless sway: bound over sway's IPC, pressed from a virtual
keyboard, refused where the user's own configuration binds the combination (and said so in the
desktop report), and gone from sway once the helper has exited."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_process import taken  # noqa: E402
from wayland_fixtures import WaylandTestCase  # noqa: E402
from wayland_keyboard import KEY_LEFTALT, KEY_SPACE, WaylandKeyboard  # noqa: E402

OURS = ("Mod1+65", "Mod1+Shift+65")  # the default hotkeys, Alt+Space and Alt+Shift+Space, by key code


class SwayHotkeysCase(WaylandTestCase):
    parts = {"sway", "sound"}

    def still_bound(self, combination):
        """Whether sway holds a binding of ours on the combination: removing it is the one question
        sway answers about bindings added at run time (and this one removes it)."""
        done = subprocess.run(["swaymsg", "--", "unbindcode", "--no-repeat", combination], env=self.env,
                              capture_output=True, text=True, timeout=60)
        return done.returncode == 0


class SwayHotkeysTest(SwayHotkeysCase):
    def test_alt_space_starts_a_recording_and_exit_leaves_nothing_bound(self):
        helper = self.started_helper("хоткеи — sway IPC")
        # By position, as a real keyboard sends it: wtype's own keymap puts no key on the space bar's code.
        with WaylandKeyboard(self.env) as keyboard:
            keyboard.press([KEY_LEFTALT, KEY_SPACE])
        outcome, detail = helper.wait_recording_attempt()
        self.assertEqual(outcome, "started", detail)
        helper.send({"type": "quit"})
        self.assertEqual(helper.wait_exit(), 0)
        self.assertEqual([c for c in OURS if self.still_bound(c)], [])


class SwayTakenTest(SwayHotkeysCase):
    sway_config = "set $mod Mod1\nbindsym $mod+space exec true\n"

    def test_a_binding_of_the_users_configuration_is_taken_and_stays_the_users(self):
        helper = self.start_helper(self.session)
        events = helper.events_until("ready")
        self.assertEqual([e for e in events if e["type"] == "warning"],
                         [{"type": "warning", "message": taken("Alt+Пробел")}])
        self.assertEqual(events[-1]["desktop"]["hotkeys"], {"backend": "sway IPC", "works": False,
                                                            "needs": "setting", "message": taken("Alt+Пробел")})
        self.assertEqual([c for c in OURS if self.still_bound(c)], ["Mod1+Shift+65"])
        self.assertIn("bindsym $mod+space exec true", self.session.swaymsg("-t", "get_config")["config"])


if __name__ == "__main__":
    unittest.main()
