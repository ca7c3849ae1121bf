#!/usr/bin/python3
"""The workspace on a real X session with openbox: the program in front, named from its desktop
entry, bringing it back, its end, the screens and the pointer from the root window's top-left."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_harness import HERE, PYTHON, WAIT, SessionTest, wait_until  # noqa: E402

RECORDER = os.path.join(HERE, "gtk_key_recorder.py")


def start_time(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    return stat[stat.rindex(")") + 2:].split()[19]


class WorkspaceTest(SessionTest):
    SESSION_ARGS = {"two_monitors": True}

    def setUp(self):
        super().setUp()
        self.session.field_command("focus")
        self.field = self.session.wait_field(lambda f: f["focused"])
        # Only our own desktop entries: the machine's must not decide the names.
        self.data = tempfile.TemporaryDirectory()
        self.addCleanup(self.data.cleanup)
        os.makedirs(os.path.join(self.data.name, "home", "applications", "tools"))
        os.makedirs(os.path.join(self.data.name, "system"))
        self.env.update(XDG_DATA_HOME=os.path.join(self.data.name, "home"),
                        XDG_DATA_DIRS=os.path.join(self.data.name, "system"))

    def desktop_entry(self, relative, lines):
        with open(os.path.join(self.data.name, "home", "applications", relative), "w") as f:
            f.write("[Desktop Entry]\nType=Application\n" + "\n".join(lines) + "\n")

    def field_class(self):
        out = subprocess.run(["xprop", "-id", str(self.field["xid"]), "WM_CLASS"], env=self.env,
                             capture_output=True, text=True, check=True).stdout
        return [part.strip().strip('"') for part in out.split("=", 1)[1].split(",")]

    def test_the_program_in_front_is_named_by_its_desktop_entry_else_by_its_class(self):
        instance, wm_class = self.field_class()
        pid = self.field["pid"]
        app = self.driver().ask("frontmost")["app"]
        self.assertEqual(app, {"pid": pid, "instance": start_time(pid), "name": wm_class, "bundle_id": wm_class})
        self.desktop_entry("tools/field.desktop", ["Name=Текстовое поле", f"StartupWMClass={wm_class}",
                                                   "Exec=/usr/bin/something-else %U"])
        app = self.driver().ask("frontmost")["app"]
        self.assertEqual((app["name"], app["bundle_id"]), ("Текстовое поле", "tools-field"))

    def test_an_ended_program_or_a_reused_pid_counts_as_terminated(self):
        driver = self.driver()
        app = driver.ask("frontmost")["app"]
        self.assertFalse(driver.ask("terminated", pid=app["pid"], instance=app["instance"])["terminated"])
        # The same pid with another start time is another process.
        self.assertTrue(driver.ask("terminated", pid=app["pid"], instance="1")["terminated"])
        sleeper = self.spawn(["sleep", "600"])
        instance = start_time(sleeper.pid)
        self.assertFalse(driver.ask("terminated", pid=sleeper.pid, instance=instance)["terminated"])
        sleeper.kill()
        sleeper.wait()
        self.assertTrue(driver.ask("terminated", pid=sleeper.pid, instance=instance)["terminated"])

    def test_activation_brings_the_program_back_to_the_front(self):
        driver = self.driver()
        field_app = driver.ask("frontmost")["app"]
        other = self.window([PYTHON, RECORDER, "other", "Other"])
        other.next_line()
        def front():
            # While the window manager switches, no window may be active for a moment.
            return (driver.ask("frontmost")["app"] or {}).get("pid")

        wait_until(lambda: front() == other.proc.pid, WAIT, "the other window in front")
        driver.ask("activate", pid=field_app["pid"], instance=field_app["instance"])
        wait_until(lambda: front() == field_app["pid"], WAIT, "the field back in front")

    def test_screens_and_the_pointer_are_in_top_left_coordinates(self):
        driver = self.driver()
        subprocess.run(["xdotool", "mousemove", "2500", "100"], env=self.env, check=True)
        self.assertEqual(driver.ask("mouse"), {"x": 2500.0, "y": 100.0})
        answer = driver.ask("screens")
        self.assertEqual([(s["name"], s["frame"]) for s in answer["screens"]],
                         [("LEFT", {"x": 0.0, "y": 0.0, "width": 1920.0, "height": 1080.0}),
                          ("RIGHT", {"x": 1920.0, "y": 0.0, "width": 1920.0, "height": 1080.0})])
        # The active window decides the main screen before the pointer does.
        self.assertEqual(answer["main"]["name"], "LEFT")
        subprocess.run(["xdotool", "windowmove", str(self.field["xid"]), "2200", "300"], env=self.env, check=True)
        wait_until(lambda: driver.ask("screens")["main"]["name"] == "RIGHT", WAIT, "the field on the right screen")
        subprocess.run(["xdotool", "windowmove", str(self.field["xid"]), "200", "200"], env=self.env, check=True)

    def test_temporary_files_go_to_the_users_runtime_directory(self):
        self.assertEqual(self.driver().ask("temp_dir")["dir"], self.session.runtime_dir)


if __name__ == "__main__":
    unittest.main()
