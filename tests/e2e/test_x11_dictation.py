#!/usr/bin/python3
"""A whole dictation the way a user makes one: Alt+Space on the keyboard into a focused GTK field,
speech into the microphone, Alt+Space again, the parent's text; the text lands in the field and
the user's earlier clipboard comes back byte for byte in every type."""
import hashlib
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_harness import WAIT, SessionTest, wait_until  # noqa: E402
from helper_process import HelperProcess  # noqa: E402

TEXT = "Съешь же ещё этих мягких французских булок 🥐"
EARLIER = {
    "text/plain": b"what the user copied",
    "text/html": "<p>what the <b>user</b> copied — ёж</p>".encode(),
    "image/png": os.urandom(3 * 1024 * 1024),
}


def field_text_through_atspi(env, pid):
    """The field's text as the accessibility bus reports it, read by a separate process."""
    script = f"""
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
def walk(node):
    if node.get_role() == Atspi.Role.TEXT:
        return node.get_text_iface().get_text(0, -1)
    for i in range(node.get_child_count()):
        found = walk(node.get_child_at_index(i))
        if found is not None:
            return found
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app.get_process_id() == {pid}:
        print(walk(app), end="")
"""
    return subprocess.run(["/usr/bin/python3", "-c", script], env=env, capture_output=True, text=True,
                          timeout=60).stdout


class DictationTest(SessionTest):
    PARTS = {"x", "dbus", "a11y", "wm", "sound", "field"}

    def setUp(self):
        super().setUp()
        self.session.field_command("clear")
        self.session.field_command("focus")
        self.field = self.session.wait_field(lambda f: f["focused"] and f["text"] == "")
        self.speech = self.session.path("speech.wav")
        subprocess.run(["espeak-ng", "-w", self.speech, "Dictation into the text field."], check=True)

    def key(self, combination):
        subprocess.run(["xdotool", "key", combination], env=self.env, check=True)

    def test_a_dictation_by_keyboard_lands_in_the_field_and_gives_the_clipboard_back(self):
        owner = self.own_clipboard(EARLIER)
        helper = HelperProcess(self.env).start()
        self.addCleanup(helper.kill)
        helper.wait_for("ready")
        self.key("alt+space")
        self.assertEqual(helper.wait_recording_attempt()[0], "started")
        subprocess.run(["paplay", "--device=micfeed", self.speech], env=self.env, check=True)
        self.key("alt+space")
        audio = helper.wait_for("audio_ready")
        helper.send({"type": "result", "text": TEXT})
        self.assertEqual(helper.wait_for("inserted"), {"type": "inserted", "ok": True, "app": "Gtk_text_field.py"})
        self.session.wait_field(lambda f: f["text"] == TEXT)
        self.assertEqual(field_text_through_atspi(self.env, self.field["pid"]), TEXT)
        self.assertFalse(os.path.exists(audio["path"]))
        # The owner lost the clipboard to our text; ours gives the user's content back.
        self.assertEqual(owner.stdout.readline().strip(), "lost")
        helper.wait_for_log("вставка: verdict=ok")
        wait_until(lambda: self.xclip_out("text/html") == EARLIER["text/html"], WAIT, "the clipboard given back")
        for target, data in EARLIER.items():
            self.assertEqual(hashlib.sha256(self.xclip_out(target) or b"").hexdigest(),
                             hashlib.sha256(data).hexdigest(), target)
        build_dir = os.environ.get("BUILD_DIR")
        if build_dir:
            subprocess.run(["import", "-window", "root", os.path.join(build_dir, "dictation-field.png")],
                           env=self.env, check=True)


if __name__ == "__main__":
    unittest.main()
