#!/usr/bin/python3
"""Music and output on the real layer: MPRIS players on a session bus (mpv with mpv-mpris) and
the sound server's sink inputs and default sink, through the media controller and the desktop
ports; on PulseAudio, and on PipeWire with DESKTOP_SESSION_SOUND_SERVER=pipewire."""
import json
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from desktop_session import DesktopSession  # noqa: E402
from helper_process import HelperProcess  # noqa: E402
from line_process import LineProcess, wait_until  # noqa: E402
from session_config import DEFAULT_SINK  # noqa: E402

DRIVER = os.environ["LINUXUI_DRIVER"]
MPRIS_PLUGIN = "/usr/lib/mpv-mpris/mpris.so"



class MediaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = DesktopSession(parts={"dbus", "sound"}).start()
        cls.env = dict(cls.session.env, QT_QPA_PLATFORM="offscreen")
        cls.files = cls.session.path("media")
        os.makedirs(cls.files)
        cls.tone = os.path.join(cls.files, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "16000", "-c", "1", cls.tone, "synth", "600", "sine", "440", "vol", "0.2"],
                       check=True)
        # A call program that plays sound: the sound server names it by its executable. paplay is
        # pacat under another name (pacat plays files when its name holds "play"), so a copy of it
        # called "zoomplay" is such a program, and paplay itself shows as "pacat".
        cls.zoom = os.path.join(cls.files, "zoomplay")
        shutil.copy(os.path.realpath("/usr/bin/paplay"), cls.zoom)

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.players = []
        self.driver = LineProcess([DRIVER], self.env)
        self.driver.expect("ready")
        self.pactl("set-sink-mute", "@DEFAULT_SINK@", "0")

    def tearDown(self):
        self.driver.stop()
        self.stop_players()

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, check=True, capture_output=True, text=True).stdout

    def sink_muted(self, sink="@DEFAULT_SINK@"):
        return self.pactl("get-sink-mute", sink).strip().endswith("yes")

    def play(self, name, argv):
        proc = self.session.spawn(name, argv)
        self.players.append(proc)
        return proc

    def start_mpv(self):
        self.play("mpv", ["mpv", "--no-video", "--no-terminal", "--no-config", f"--script={MPRIS_PLUGIN}",
                          "--loop-file=inf", self.tone])
        players = wait_until("mpv on the bus", lambda: json.loads(self.driver.ask("players")))
        self.assertEqual(len(players), 1, players)
        player_id, name = players[0].split(" ", 1)
        self.assertEqual(name, "mpv")
        wait_until("mpv playing", lambda: self.driver.ask(f"status {player_id}") == "playing")
        return player_id

    def start_stream(self, binary, shown_as, options=()):
        self.play(os.path.basename(binary), [binary, *options, self.tone])
        wait_until(f"{binary} playing", lambda: shown_as in json.loads(self.driver.ask("playing")))

    def test_a_playing_player_is_paused_and_resumed(self):
        player = self.start_mpv()
        self.assertEqual(json.loads(self.driver.ask("playing")), [], "a player's own stream is never muted for")
        self.assertEqual(self.driver.ask("media-pause"), "true")
        wait_until("mpv paused", lambda: self.driver.ask(f"status {player}") == "paused")
        self.assertFalse(self.sink_muted())
        self.assertEqual(self.driver.ask("media-resume"), "ok")
        wait_until("mpv playing again", lambda: self.driver.ask(f"status {player}") == "playing")
        self.assertIn("музыка: пауза mpv (MPRIS)", "\n".join(self.driver.stderr))

    def test_a_player_the_user_stopped_meanwhile_is_left_alone(self):
        player = self.start_mpv()
        self.assertEqual(self.driver.ask("media-pause"), "true")
        wait_until("mpv paused", lambda: self.driver.ask(f"status {player}") == "paused")
        subprocess.run(["playerctl", "--player=mpv", "stop"], env=self.env, check=True)
        wait_until("mpv stopped", lambda: self.driver.ask(f"status {player}") in ("stopped", "none"))
        self.driver.ask("media-resume")
        self.assertIn(self.driver.ask(f"status {player}"), ("stopped", "none"))

    def test_another_program_playing_mutes_the_default_sink_until_the_stop(self):
        # A PulseAudio client, and mpv with no MPRIS plugin: on PipeWire mpv plays through
        # PipeWire itself, and its stream carries no process of its own, only its client does.
        for binary, options, shown_as in (("/usr/bin/paplay", (), "pacat"),
                                          ("/usr/bin/mpv", ("--no-video", "--no-terminal", "--no-config",
                                                            "--loop-file=inf"), "mpv")):
            with self.subTest(shown_as):
                self.start_stream(binary, shown_as, options)
                self.assertEqual(self.driver.ask("media-pause"), "true")
                self.assertTrue(self.sink_muted())
                self.assertIn(f"музыка: выход заглушен на время диктовки, источник: {shown_as}",
                              "\n".join(self.driver.stderr))
                self.driver.ask("media-resume")
                self.assertFalse(self.sink_muted())
                self.stop_players()

    def stop_players(self):
        for proc in self.players:
            proc.terminate()
            proc.wait()
        self.players = []
        wait_until("the streams to close", lambda: self.pactl("list", "short", "sink-inputs").strip() == "")

    def test_a_sink_the_user_had_muted_stays_muted(self):
        self.pactl("set-sink-mute", "@DEFAULT_SINK@", "1")
        self.start_stream("/usr/bin/paplay", "pacat")
        self.assertEqual(self.driver.ask("media-pause"), "false")
        self.driver.ask("media-resume")
        self.assertTrue(self.sink_muted())

    def test_a_call_program_is_never_muted_for(self):
        self.start_stream(self.zoom, "zoomplay")
        self.assertEqual(self.driver.ask("media-pause"), "false")
        self.assertFalse(self.sink_muted())

    def test_ports_report_the_sink_and_our_own_sounds_do_not_count(self):
        self.assertEqual(self.driver.ask("muted"), "false")
        self.assertEqual(self.driver.ask("mute 1"), "true")
        self.assertEqual(self.driver.ask("muted"), "true")
        self.assertEqual(self.driver.ask("mute 0"), "true")
        self.assertEqual(self.driver.ask("muted"), "false")
        self.assertEqual(json.loads(self.driver.ask("playing")), [])

    def test_an_unmute_the_server_refused_still_goes_to_the_sink_that_was_muted(self):
        default = self.pactl("get-default-sink").strip()
        self.addCleanup(self.pactl, "set-default-sink", default)
        modules = []

        def load_sink(name):
            modules.append(self.pactl("load-module", "module-null-sink", f"sink_name={name}").strip())

        def unload_sinks():
            for module in modules:
                subprocess.run(["pactl", "unload-module", module], env=self.env, capture_output=True)
        self.addCleanup(unload_sinks)

        load_sink("headset")
        load_sink("speakers")
        self.pactl("set-default-sink", "headset")
        self.assertEqual(self.driver.ask("mute 1"), "true")
        # The headset is pulled out: its unmute cannot be delivered and stays owed.
        self.pactl("unload-module", modules.pop(0))
        self.pactl("set-default-sink", "speakers")
        self.pactl("set-sink-mute", "speakers", "1")
        self.assertEqual(self.driver.ask("mute 0"), "false")
        # The retry does not touch the speakers, which the user muted.
        self.assertEqual(self.driver.ask("mute 0"), "false")
        self.assertTrue(self.pactl("get-sink-mute", "speakers").strip().endswith("yes"))
        # Plugged in again, the headset gets its unmute.
        load_sink("headset")
        self.pactl("set-sink-mute", "headset", "1")
        self.assertEqual(self.driver.ask("mute 0"), "true")
        self.assertTrue(self.pactl("get-sink-mute", "headset").strip().endswith("no"))

    def dictation(self):
        """A started dictation of the shipped helper; the second toggle ends it."""
        helper = HelperProcess(self.session.env).start()
        self.addCleanup(helper.kill)
        helper.wait_for("ready")
        helper.send({"type": "toggle"})
        self.assertEqual(helper.wait_recording_attempt()[0], "started")
        return helper

    def stop_dictation(self, helper):
        helper.send({"type": "toggle"})
        helper.wait_for_log("отмена:")  # silence: the recording is dropped, and the media restored

    def test_the_helper_pauses_the_player_for_a_dictation_and_resumes_it_after(self):
        player = self.start_mpv()
        helper = self.dictation()
        wait_until("mpv paused", lambda: self.driver.ask(f"status {player}") == "paused")
        self.stop_dictation(helper)
        wait_until("mpv playing again", lambda: self.driver.ask(f"status {player}") == "playing")

    def test_the_helper_mutes_the_output_for_a_dictation_and_unmutes_it_after(self):
        self.start_stream("/usr/bin/paplay", "pacat")
        helper = self.dictation()
        self.assertTrue(self.sink_muted())
        self.stop_dictation(helper)
        wait_until("the output back on", lambda: not self.sink_muted())

    def test_the_output_a_killed_helper_muted_is_unmuted_by_the_next_one(self):
        # The next one may find another sink the default (on PipeWire none at all while WirePlumber
        # is away): the unmute goes to the sink that was muted, found by its name.
        self.addCleanup(self.pactl, "set-default-sink", DEFAULT_SINK)
        for default_then in (DEFAULT_SINK, "micfeed"):
            with self.subTest(default_then=default_then):
                self.start_stream("/usr/bin/paplay", "pacat")
                helper = self.dictation()
                self.assertTrue(self.sink_muted())
                helper.kill()
                self.pactl("set-default-sink", default_then)
                wait_until("the default moved", lambda: self.pactl("get-default-sink").strip() == default_then)
                restarted = HelperProcess(self.session.env).start()
                self.addCleanup(restarted.kill)
                restarted.wait_for_log("музыка: выход включён обратно")
                wait_until("the output back on", lambda: not self.sink_muted(DEFAULT_SINK))
                restarted.kill()
                self.pactl("set-default-sink", DEFAULT_SINK)
                self.stop_players()


if __name__ == "__main__":
    unittest.main()
