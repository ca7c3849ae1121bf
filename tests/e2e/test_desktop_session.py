#!/usr/bin/python3
"""The headless desktop that every end-to-end test stands on: each part answers, the options do
what they say, and stopping leaves none of its processes behind."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import gi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import helper_process  # noqa: E402,F401  (puts tools/ on the path)
from desktop_session import DEFAULT_PARTS, DesktopSession  # noqa: E402
from session_processes import is_alive, wait_until  # noqa: E402
from x_client import BAD_ACCESS, MOD1, XClient  # noqa: E402

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(helper_process.TOOLS_DIR, "desktop_session.py")
SPACE = 65


def screen_centre(session):
    """The colour bytes of the middle row of KWin's screen, as its screenshot shows them."""
    shot = os.path.join(session.dir, "shot.png")
    session.kwin_screenshot(shot)
    image = GdkPixbuf.Pixbuf.new_from_file(shot)
    assert (image.get_width(), image.get_height()) == (1280, 800)
    channels = image.get_n_channels()
    start = 400 * image.get_rowstride() + 636 * channels
    row = image.read_pixel_bytes().get_data()[start:start + 8 * channels]
    return [value for index, value in enumerate(row) if index % channels < 3]


def output(session, *argv):
    return subprocess.run(argv, env=session.env, capture_output=True, text=True, check=True, timeout=60).stdout


class DesktopSessionTest(unittest.TestCase):
    def test_every_part_answers_and_stop_ends_every_recorded_process(self):
        session = DesktopSession(parts=DEFAULT_PARTS).start()
        try:
            self.assertIn("XTEST", output(session, "xdpyinfo"))
            self.assertIn("window id", output(session, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
            info = output(session, "pactl", "info")
            self.assertIn("Default Sink: speakers", info)
            self.assertIn("Default Source: vmic", info)
            enabled = output(session, "dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                             "/org/a11y/bus", "org.freedesktop.DBus.Properties.Get",
                             "string:org.a11y.Status", "string:IsEnabled")
            self.assertIn("boolean true", enabled)
            self.assertEqual({entry["name"] for entry in session.pids},
                             {"xvfb", "dbus", "at-spi-bus-launcher", "a11y-bus", "at-spi2-registryd", "openbox",
                              "pulseaudio", "microphone-clock", "trayer", "gtk-text-field"})
            session.field_command("set", text="Привет, мир 👋")
            self.assertTrue(session.wait_field(lambda f: f["text"] == "Привет, мир 👋")["focused"])
            with XClient(session.env["DISPLAY"]) as other:
                self.assertEqual(other.grab_key(SPACE, MOD1), 0, "the default window manager holds Alt+Space")
            recorded = list(session.pids)
            runtime = session.runtime_dir
        finally:
            session.stop()
        self.assertEqual([e["name"] for e in recorded if is_alive(e["pid"], e["start"])], [])
        self.assertFalse(os.path.exists(runtime))

    def test_options_change_the_display_and_the_window_manager(self):
        with DesktopSession(parts={"x", "wm"}, xtest=False, two_monitors=True, stock_wm=True) as session:
            self.assertNotIn("XTEST", output(session, "xdpyinfo"))
            monitors = output(session, "xrandr", "--listmonitors")
            self.assertIn("*LEFT 1920/508x1080/286+0+0", monitors)
            self.assertIn("RIGHT 1920/508x1080/286+1920+0", monitors)
            with XClient(session.env["DISPLAY"]) as other:
                self.assertEqual(other.grab_key(SPACE, MOD1), BAD_ACCESS)

    def test_a_sound_only_session_has_no_display(self):
        with DesktopSession(parts={"sound"}) as session:
            self.assertNotIn("DISPLAY", session.env)
            self.assertNotIn("DBUS_SESSION_BUS_ADDRESS", session.env)
            self.assertIn("vmic", output(session, "pactl", "list", "short", "sources"))

    def test_a_pipewire_session_has_the_same_devices_and_stops_every_process(self):
        session = DesktopSession(parts={"sound"}, sound_server="pipewire").start()
        try:
            info = output(session, "pactl", "info")
            self.assertIn("on PipeWire", info)
            self.assertIn("Default Sink: speakers", info)
            self.assertIn("Default Source: vmic", info)
            self.assertEqual([e["name"] for e in session.pids],
                             ["dbus", "pipewire", "wireplumber", "pipewire-pulse", "microphone-clock"])
            # A pulse server killed under the session comes back whole, the rest of the old one stopped.
            first = list(session.pids)
            os.kill(next(e["pid"] for e in first if e["name"] == "pipewire-pulse"), signal.SIGKILL)
            session.restart_sound()
            self.assertIn("Default Source: vmic", output(session, "pactl", "info"))
            self.assertEqual([e["name"] for e in first if is_alive(e["pid"], e["start"])], ["dbus"])
            recorded = first + list(session.pids)
            runtime = session.runtime_dir
        finally:
            session.stop()
        self.assertEqual([e["name"] for e in recorded if is_alive(e["pid"], e["start"])], [])
        self.assertFalse(os.path.exists(runtime))

    def test_a_sway_session_answers_on_its_sockets_and_stops_every_process(self):
        session = DesktopSession(parts={"sway"}, sway_config="bindsym Mod4+F12 nop users-own\n").start()
        try:
            self.assertEqual(session.swaymsg("-t", "get_version")["variant"], "sway")
            self.assertIn("users-own", session.swaymsg("-t", "get_config")["config"])
            runtime = session.env["XDG_RUNTIME_DIR"]
            self.assertEqual(os.stat(runtime).st_mode & 0o777, 0o700)
            self.assertNotEqual(os.stat(runtime).st_uid, 0, "sway refuses to run as root")
            self.assertTrue(os.path.exists(os.path.join(runtime, session.env["WAYLAND_DISPLAY"])))
            self.assertEqual(session.swaymsg("-t", "get_outputs")[0]["current_mode"]["width"], 1280)
            self.assertNotIn("DISPLAY", session.env)
            # The session's one virtual keyboard: another wtype comes and goes beside it.
            output(session, "wtype", "x")
            self.assertEqual([i["type"] for i in session.swaymsg("-t", "get_inputs")], ["keyboard"])
            recorded = list(session.pids)
        finally:
            session.stop()
        self.assertEqual([e["name"] for e in recorded if is_alive(e["pid"], e["start"])], [])
        self.assertFalse(os.path.exists(runtime))

    def test_a_kwin_session_runs_as_the_test_user_grants_its_programs_and_shows_their_windows(self):
        granted = shutil.which("wayland-info")
        session = DesktopSession(parts={"kwin", "sound"}, kwin_programs=[granted]).start()
        try:
            runtime = session.env["XDG_RUNTIME_DIR"]
            self.assertNotEqual(os.stat(runtime).st_uid, 0, "KWin cannot read a root client's executable")
            # The user's programs reach the bus (KWin is on it), the sound server and KWin.
            as_user = lambda *argv: output(session, *session.user_argv(argv))  # noqa: E731
            self.assertIn("org.kde.kglobalaccel", as_user("dbus-send", "--session", "--print-reply",
                                                          "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus.ListNames"))
            self.assertIn("Default Source: vmic", as_user("pactl", "info"))
            self.assertIn("org_kde_kwin_fake_input", as_user(granted))
            self.assertNotIn("org_kde_kwin_fake_input", output(session, granted), "root's has no desktop entry")
            fields = ((os.path.join(HERE, "gtk_wayland_entry.py"), {"GDK_BACKEND": "wayland"}),
                      (os.path.join(HERE, "qt6_wayland_entry.py"), {"QT_QPA_PLATFORM": "wayland"}))
            for script, env in fields:
                with self.subTest(script=os.path.basename(script)):
                    with subprocess.Popen(session.user_argv(["/usr/bin/python3", script, "dictation-field"]),
                                          env=dict(session.env, NO_AT_BRIDGE="1", **env), stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, text=True) as field:
                        self.assertTrue(field.stdout.readline(), "the field had the focus")
                        # KWin centres a new window and fades it in: light once the fading is over.
                        wait_until(lambda: min(screen_centre(session)) > 200, 60,
                                   "a light window in the middle of the black screen")
                        field.stdin.close()
                    wait_until(lambda: max(screen_centre(session)) == 0, 60, "the window gone")
            recorded = list(session.pids)
        finally:
            session.stop()
        self.assertEqual([e["name"] for e in recorded if is_alive(e["pid"], e["start"])], [])
        self.assertFalse(os.path.exists(runtime))

    def test_the_command_line_outlives_start_and_stop_survives_a_process_already_gone(self):
        with tempfile.TemporaryDirectory() as directory:
            subprocess.run([sys.executable, SCRIPT, "start", directory, "--parts", "x,dbus"], check=True,
                           stdout=subprocess.DEVNULL, timeout=120)
            with open(os.path.join(directory, "pids.json")) as f:
                recorded = json.load(f)
            self.assertTrue(all(is_alive(e["pid"], e["start"]) for e in recorded))
            env = subprocess.run(["bash", "-c", f". {directory}/env && xdpyinfo >/dev/null && echo $DISPLAY"],
                                 capture_output=True, text=True, check=True).stdout.strip()
            self.assertRegex(env, r"^:\d+$")
            os.kill(recorded[-1]["pid"], signal.SIGKILL)
            subprocess.run([sys.executable, SCRIPT, "stop", directory], check=True, timeout=120)
            self.assertEqual([e["name"] for e in recorded if is_alive(e["pid"], e["start"])], [])

    def test_run_gives_the_commands_exit_code(self):
        for code in (0, 7):
            with self.subTest(code=code):
                done = subprocess.run([sys.executable, SCRIPT, "run", "--parts", "x", "--",
                                       "sh", "-c", f'xdpyinfo >/dev/null && exit {code}'], timeout=120)
                self.assertEqual(done.returncode, code)


if __name__ == "__main__":
    unittest.main()
