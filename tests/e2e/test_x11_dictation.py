#!/usr/bin/python3
"""Whole dictations the way a user makes them: Alt+Space on the keyboard into a focused GTK field
(or an xterm), speech into the microphone, Alt+Space again, the parent's text. The text lands where
the dictation began, and the user's earlier clipboard comes back byte for byte in every type; a
paste that no program read leaves the text on the clipboard instead."""
import hashlib
import json
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_harness import HERE, PYTHON, WAIT, SessionTest, wait_until  # noqa: E402
from helper_process import HelperProcess  # noqa: E402
from x_client import XClient  # noqa: E402
from test_linux_tray import StatusNotifierItem  # noqa: E402

TEXT = "Съешь же ещё этих мягких французских булок 🥐"
EARLIER = {
    "text/plain": b"what the user copied",
    "text/html": "<p>what the <b>user</b> copied — ёж</p>".encode(),
    "image/png": os.urandom(3 * 1024 * 1024),
}
RECORDER = os.path.join(HERE, "gtk_key_recorder.py")
SELECTED = {"UTF8_STRING": "выделено мышью".encode(), "image/png": os.urandom(1024 * 1024)}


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
    return subprocess.run([PYTHON, "-c", script], env=env, capture_output=True, text=True, timeout=60).stdout


class Dictation(SessionTest):
    PARTS = {"x", "dbus", "a11y", "wm", "sound", "field", "sni"}

    def setUp(self):
        super().setUp()
        self.session.field_command("clear")
        self.session.field_command("focus")
        self.field = self.session.wait_field(lambda f: f["focused"] and f["text"] == "")
        self.speech = self.session.path("speech.wav")
        if not os.path.exists(self.speech):
            subprocess.run(["espeak-ng", "-w", self.speech, "Dictation into the text field."], check=True)
        self.helper = HelperProcess(self.env).start()
        self.addCleanup(self.helper.kill)
        self.ready = self.helper.wait_for("ready")

    def toggle(self):
        subprocess.run(["xdotool", "key", "alt+space"], env=self.env, check=True)

    def record(self, meanwhile=lambda: None):
        """One recording, started and stopped with the keyboard; `meanwhile` runs while it records."""
        self.toggle()
        self.assertEqual(self.helper.wait_recording_attempt()[0], "started")
        subprocess.run(["paplay", "--device=micfeed", self.speech], env=self.env, check=True)
        meanwhile()
        self.toggle()
        return self.helper.wait_for("audio_ready")

    def assert_clipboard(self, content):
        """The clipboard holds `content` ({target: bytes}), once the helper has given it back."""
        wait_until(lambda: all(self.xclip_out(t) == d for t, d in content.items()), WAIT, "the clipboard's content")
        for target, data in content.items():
            self.assertEqual(hashlib.sha256(self.xclip_out(target) or b"").hexdigest(),
                             hashlib.sha256(data).hexdigest(), target)


class DictationTest(Dictation):
    def test_the_text_lands_in_the_field_and_the_earlier_clipboard_comes_back(self):
        self.own_clipboard(EARLIER)
        audio = self.record()
        self.helper.send({"type": "result", "text": TEXT})
        self.assertEqual(self.helper.wait_for("inserted"), {"type": "inserted", "ok": True, "app": "Gtk_text_field.py"})
        self.session.wait_field(lambda f: f["text"] == TEXT)
        self.assertEqual(field_text_through_atspi(self.env, self.field["pid"]), TEXT)
        self.assertFalse(os.path.exists(audio["path"]))
        self.assert_clipboard(EARLIER)
        if os.environ.get("BUILD_DIR"):
            subprocess.run(["/usr/bin/import", "-window", "root", os.path.join(os.environ["BUILD_DIR"], "dictation-field.png")],
                           env=self.env, check=True)

    def test_a_ten_megabyte_image_and_rich_text_come_back_byte_for_byte_after_a_paste(self):
        # Both ways by INCR: the snapshot reads the image in pieces, and the restore serves it so.
        rich = "<p>Отчёт — <b>жирный</b>, <i>курсив</i> 🎉</p>"
        big = {
            "UTF8_STRING": "Отчёт — жирный, курсив 🎉".encode(),
            "text/plain;charset=utf-8": "Отчёт — жирный, курсив 🎉".encode(),
            "text/html": rich.encode(),
            "text/rtf": b"{\\rtf1\\ansi {\\b bold} and {\\i italic}}",
            "application/x-qt-richtext": rich.encode(),
            "image/png": os.urandom(10 * 1024 * 1024),
        }
        self.own_clipboard(big)
        self.record()
        self.helper.send({"type": "result", "text": TEXT})
        self.assertTrue(self.helper.wait_for("inserted")["ok"])
        self.session.wait_field(lambda f: f["text"] == TEXT)
        self.assert_clipboard(big)

    def test_focus_moved_away_while_recording_is_brought_back_for_the_paste(self):
        def elsewhere():
            other = self.window([PYTHON, RECORDER, "other", "Other"])
            other.next_line()
            self.session.wait_field(lambda f: not f["focused"])
        self.record(elsewhere)
        self.helper.send({"type": "result", "text": TEXT})
        self.assertTrue(self.helper.wait_for("inserted")["ok"])
        self.session.wait_field(lambda f: f["focused"] and f["text"] == TEXT)

    def test_a_target_closed_while_recording_leaves_the_text_copied(self):
        target = self.window([PYTHON, RECORDER, "target", "Target"])
        target.next_line()
        self.record(target.kill)
        self.helper.send({"type": "result", "text": TEXT})
        self.assertEqual(self.helper.wait_for("inserted"), {"type": "inserted", "ok": False, "reason": "приложение закрыто"})
        self.assert_clipboard({"UTF8_STRING": TEXT.encode()})

    def test_a_slow_target_still_gets_the_text_before_the_clipboard_is_given_back(self):
        # It reads the clipboard 1.5 s after Control+V, later than the fixed waits alone allow.
        target = self.window([PYTHON, RECORDER, "slow", "Slow", "--paste-after", "1500"])
        target.next_line()
        self.own_clipboard(EARLIER)
        self.record()
        self.helper.send({"type": "result", "text": TEXT})
        self.assertTrue(self.helper.wait_for("inserted")["ok"])
        self.assertTrue(json.loads(target.next_line())["control"])
        self.assertEqual(json.loads(target.next_line()), {"pasted": TEXT})
        self.assert_clipboard(EARLIER)

    def test_an_error_right_after_the_result_leaves_the_next_dictation_alone(self):
        self.own_clipboard(EARLIER)
        self.record()
        self.helper.send({"type": "result", "text": "старое"})
        self.helper.send({"type": "error", "message": "Отменено"})
        self.assert_clipboard(EARLIER)
        self.toggle()
        self.assertEqual(self.helper.wait_recording_attempt()[0], "started")
        subprocess.run(["paplay", "--device=micfeed", self.speech], env=self.env, check=True)
        self.toggle()
        between = self.helper.events_until("audio_ready")
        self.assertEqual([e["type"] for e in between], ["audio_ready"], "nothing of the abandoned insertion")
        self.assertEqual(self.session.field_state()["text"], "", "the abandoned text was never pasted")
        self.helper.send({"type": "result", "text": TEXT})
        self.assertTrue(self.helper.wait_for("inserted")["ok"])
        self.session.wait_field(lambda f: f["text"] == TEXT)
        self.assert_clipboard(EARLIER)

    def test_a_recent_transcript_copied_from_the_tray_before_the_restore_stays_on_the_clipboard(self):
        recent = "недавняя транскрибация"
        self.helper.send({"type": "recent", "items": [{"id": 1, "text": recent}]})
        tray = StatusNotifierItem(self.env["DBUS_SESSION_BUS_ADDRESS"])
        wait_until(lambda: (recent, True) in tray.titles(), WAIT, "the recent transcript in the tray")
        self.own_clipboard(EARLIER)
        self.record()
        self.helper.send({"type": "result", "text": TEXT})
        # The field has read the text; the user's clipboard comes back about a second later.
        self.session.wait_field(lambda f: f["text"] == TEXT)
        tray.click(recent)
        self.assertTrue(self.helper.wait_for("inserted")["ok"])
        wait_until(lambda: tray.titles()[0] == ("Начать диктовку", True), WAIT, "the insertion finished")
        self.assertEqual(self.xclip_out("UTF8_STRING"), recent.encode())

    def test_a_paste_into_a_window_that_takes_no_text_leaves_the_text_on_the_clipboard(self):
        target = self.window([PYTHON, RECORDER, "plain", "Plain"])
        target.next_line()
        self.own_clipboard(EARLIER)
        self.record()
        self.helper.send({"type": "result", "text": TEXT})
        self.assertEqual(self.helper.wait_for("inserted"),
                         {"type": "inserted", "ok": False, "reason": "приложение не приняло текст"})
        self.assertTrue(json.loads(target.next_line())["control"])  # the keys went there, and nothing read
        self.assertEqual(self.xclip_out("UTF8_STRING"), TEXT.encode())
        self.assertIsNone(self.xclip_out("text/html"), "the earlier clipboard was not put back over the text")

    def test_the_text_lands_in_xterm_and_the_users_selection_comes_back(self):
        self.xclip_in("UTF8_STRING", "выделено мышью".encode(), selection="primary")
        typed = self.start_xterm("dictation-target")
        self.own_clipboard(EARLIER)
        self.record()
        self.helper.send({"type": "result", "text": TEXT})
        self.assertTrue(self.helper.wait_for("inserted")["ok"])
        wait_until(lambda: open(typed, "rb").read() == TEXT.encode(), WAIT, "the text in xterm")
        self.assert_clipboard(EARLIER)
        wait_until(lambda: self.xclip_out("UTF8_STRING", selection="primary") == "выделено мышью".encode(), WAIT,
                   "the user's selection back")

    def keepers(self):
        """The selection keepers on this session's display."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                exe = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
                with open(f"/proc/{pid}/environ", "rb") as f:
                    display = f"DISPLAY={self.env['DISPLAY']}".encode() in f.read().split(b"\0")
            except OSError:
                continue
            if exe == "dictation-selection-keeper" and display:
                found.append(int(pid))
        return found

    def test_the_users_selection_outlives_a_helper_that_ends_while_its_text_is_on_primary(self):
        # xterm pastes PRIMARY by hand too, so a text left for the user is put there, over their
        # selection; however the helper then ends, their selection is theirs again afterwards.
        endings = [("quit", lambda helper: helper.send({"type": "quit"})),
                   ("SIGTERM", lambda helper: helper.signal(signal.SIGTERM)),
                   ("stdin closed", lambda helper: helper.close_stdin())]
        self.start_xterm("selection-target")
        for name, end in endings:
            with self.subTest(name):
                self.own_clipboard(SELECTED, selection="PRIMARY")
                self.helper.send({"type": "config", "config": {"autoPaste": False}})
                self.record()
                self.helper.send({"type": "result", "text": TEXT})
                self.assertEqual(self.helper.wait_for("inserted")["reason"], "автовставка выключена")
                self.assertEqual(self.xclip_out("UTF8_STRING", selection="primary"), TEXT.encode())
                end(self.helper)
                self.assertEqual(self.helper.wait_exit(), 0)
                for target, data in SELECTED.items():  # already there when the helper has gone
                    self.assertEqual(hashlib.sha256(self.xclip_out(target, selection="primary") or b"").hexdigest(),
                                     hashlib.sha256(data).hexdigest(), target)
                self.assertEqual(len(self.keepers()), 1)
                # Selecting something else ends the keeper: the newer selection is the one that counts.
                self.xclip_in("UTF8_STRING", b"selected later", selection="primary")
                wait_until(lambda: not self.keepers(), WAIT, "the keeper gone")
                self.helper = HelperProcess(self.env).start()
                self.addCleanup(self.helper.kill)
                self.helper.wait_for("ready")

    def test_with_a_cyrillic_layout_active_the_paste_still_lands(self):
        subprocess.run(["setxkbmap", "-layout", "us,ru"], env=self.env, check=True)
        self.addCleanup(subprocess.run, ["setxkbmap", "-layout", "us"], env=self.env, check=True)
        with XClient(self.env["DISPLAY"]) as client:
            client.lock_group(1)
        self.record()
        self.helper.send({"type": "result", "text": TEXT})
        self.assertTrue(self.helper.wait_for("inserted")["ok"])
        self.session.wait_field(lambda f: f["text"] == TEXT)


class WithoutXTestTest(Dictation):
    SESSION_ARGS = {"xtest": False}

    def toggle(self):
        # Without XTest no program can type keys, xdotool included: the parent's toggle stands in.
        self.helper.send({"type": "toggle"})

    def test_without_xtest_the_result_is_left_copied(self):
        self.assertFalse(self.ready["accessibility"])
        self.record()
        self.helper.send({"type": "result", "text": TEXT})
        self.assertEqual(self.helper.wait_for("inserted"),
                         {"type": "inserted", "ok": False, "reason": "фокус в другом приложении"})
        self.assert_clipboard({"UTF8_STRING": TEXT.encode()})
        self.assertEqual(self.session.field_state()["text"], "")


if __name__ == "__main__":
    unittest.main()
