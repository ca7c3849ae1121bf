#!/usr/bin/python3
"""Faults the helper meets in a user's session, end to end on the headless desktop: every way it
is ended in every phase, and being killed outright while the music is silenced. Whatever happens,
the user's music plays again, their output is heard again and a running recording is handed over."""
import os
import resource
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helper_process import HelperProcess, SharedSessionTestCase  # noqa: E402  (puts tools/ on the path)
from desktop_session import DesktopSession  # noqa: E402
from line_process import wait_until  # noqa: E402
from proc_figures import peak_resident_kib, resident_kib, status_kib  # noqa: E402

MPRIS_PLUGIN = "/usr/lib/mpv-mpris/mpris.so"

ENDINGS = {
    "end of input": lambda helper: helper.close_stdin(),
    "SIGTERM": lambda helper: helper.signal(signal.SIGTERM),
    "SIGINT": lambda helper: helper.signal(signal.SIGINT),
    "SIGHUP": lambda helper: helper.signal(signal.SIGHUP),
}


class FaultMatrix(SharedSessionTestCase):
    parts = {"x", "dbus", "a11y", "wm", "sound"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        env = cls.session.env
        files = cls.session.path("faults")
        os.makedirs(files, exist_ok=True)
        cls.tone = os.path.join(files, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "16000", "-c", "1", cls.tone, "synth", "900", "sine", "440", "vol", "0.3"],
                       check=True)
        # The microphone hears a steady tone all along, so every recording is worth handing over.
        cls.session.spawn("mic-feed", ["paplay", "--device=micfeed", cls.tone])
        cls.mpv = None
        cls.env = env

    def tearDown(self):
        super().tearDown()
        self.stop_music()
        self.pactl("set-sink-mute", "@DEFAULT_SINK@", "0")

    # -- the user's sound
    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True).stdout.strip()

    def output_muted(self):
        return self.pactl("get-sink-mute", "@DEFAULT_SINK@").endswith("yes")

    def player_status(self):
        run = subprocess.run(["playerctl", "--player=mpv", "status"], env=self.env, capture_output=True, text=True)
        return run.stdout.strip()

    def start_music(self):
        self.mpv = self.session.spawn("mpv", ["mpv", "--no-video", "--no-terminal", "--no-config",
                                              f"--script={MPRIS_PLUGIN}", "--loop-file=inf", self.tone])
        wait_until("mpv playing", lambda: self.player_status() == "Playing")

    def stop_music(self):
        if self.mpv:
            self.mpv.terminate()
            self.mpv.wait()
            self.mpv = None
            wait_until("mpv gone", lambda: self.player_status() == "")

    # -- the helper
    def started_helper(self):
        helper = self.start_helper(self.session)
        helper.wait_for("ready")
        return helper

    def record(self, helper, seconds=1.0):
        helper.send({"type": "toggle"})
        outcome, detail = helper.wait_recording_attempt()
        self.assertEqual(outcome, "started", detail)
        time.sleep(seconds)  # well past the shortest usable recording

    def bring_to(self, helper, phase):
        if phase == "idle":
            return
        self.record(helper)
        if phase == "processing":
            helper.send({"type": "toggle"})
            helper.wait_for("audio_ready")

    def test_every_ending_in_every_phase_gives_everything_back(self):
        for quiet in ("player", "output"):
            for phase in ("idle", "recording", "processing"):
                for name, end in ENDINGS.items():
                    with self.subTest(quiet=quiet, phase=phase, ending=name):
                        if quiet == "player":
                            self.start_music()
                        helper = self.started_helper()
                        self.bring_to(helper, phase)
                        if phase == "recording":
                            if quiet == "player":
                                self.assertEqual(self.player_status(), "Paused")
                            else:
                                self.assertTrue(self.output_muted())
                        end(helper)
                        self.assertEqual(helper.wait_exit(), 0)
                        after = [event["type"] for event in helper.remaining_events()]
                        self.assertEqual(after, ["audio_ready"] if phase == "recording" else [])
                        if quiet == "player":
                            self.assertEqual(self.player_status(), "Playing")
                        self.assertFalse(self.output_muted())
                        self.stop_music()

    def helper_streams(self, helper):
        """The record streams the helper has open on the sound server."""
        listing = self.pactl("list", "source-outputs")
        return listing.count(f'application.process.id = "{helper.proc.pid}"')

    def test_an_error_while_recording_closes_the_microphone_and_gives_everything_back(self):
        runtime = self.env["XDG_RUNTIME_DIR"]
        # Recordings handed over earlier in the session are the parent's to delete, not ours.
        recordings = lambda: {n for n in os.listdir(runtime) if n.startswith("ov-dictation-")}  # noqa: E731
        for quiet in ("player", "output"):
            with self.subTest(quiet=quiet):
                if quiet == "player":
                    self.start_music()
                helper = self.started_helper()
                earlier = recordings()
                self.record(helper)
                self.assertEqual(self.helper_streams(helper), 1)
                helper.send({"type": "error", "message": "Сервис недоступен"})
                wait_until("the microphone closed", lambda: self.helper_streams(helper) == 0)
                self.assertEqual(recordings(), earlier)
                if quiet == "player":
                    wait_until("mpv playing again", lambda: self.player_status() == "Playing")
                wait_until("the output heard again", lambda: not self.output_muted())
                helper.wait_for_log("ошибка обработки: Сервис недоступен")
                # The next dictation is a whole one.
                self.record(helper)
                helper.send({"type": "toggle"})
                self.assertGreater(helper.wait_for("audio_ready")["duration"], 0.4)
                self.stop_music()

    def test_a_parent_that_stopped_reading_does_not_keep_the_helper_from_ending(self):
        # (ending, whether the helper holds back its reading too, a recording with music playing)
        rows = [
            ("SIGTERM", True, False),
            ("quit", False, False),
            ("end of input", False, False),
            ("SIGTERM", False, True),
        ]
        for name, past_back_pressure, recording in rows:
            with self.subTest(ending=name, past_back_pressure=past_back_pressure, recording=recording):
                if recording:
                    self.start_music()
                helper = self.started_helper()
                if recording:
                    self.record(helper)
                    self.assertEqual(self.player_status(), "Paused")
                helper.end_while_stalled(name, past_back_pressure)
                self.assertEqual(helper.wait_exit(timeout=20), 0)
                if recording:
                    self.assertEqual(self.player_status(), "Playing")
                self.assertFalse(self.output_muted())
                self.stop_music()

    def test_a_killed_helper_is_mended_by_the_next_start(self):
        for quiet in ("player", "output"):
            with self.subTest(quiet=quiet):
                if quiet == "player":
                    self.start_music()
                helper = self.started_helper()
                self.record(helper)
                helper.signal(signal.SIGKILL)
                helper.wait_exit()
                if quiet == "player":
                    self.assertEqual(self.player_status(), "Paused")
                else:
                    self.assertTrue(self.output_muted())
                self.started_helper()
                if quiet == "player":
                    wait_until("mpv playing again", lambda: self.player_status() == "Playing")
                wait_until("the output heard again", lambda: not self.output_muted())
                self.stop_music()

    def test_the_x_server_gone_ends_the_helper_cleanly_with_everything_given_back(self):
        # A desktop of its own: this one loses its X server.
        with DesktopSession(parts=self.parts) as doomed:
            doomed.spawn("mic-feed", ["paplay", "--device=micfeed", self.tone])
            env = doomed.env
            mpv = doomed.spawn("mpv", ["mpv", "--no-video", "--no-terminal", "--no-config",
                                       f"--script={MPRIS_PLUGIN}", "--loop-file=inf", self.tone])
            status = lambda: subprocess.run(["playerctl", "--player=mpv", "status"], env=env,  # noqa: E731
                                            capture_output=True, text=True).stdout.strip()
            wait_until("mpv playing", lambda: status() == "Playing")
            helper = self.start_helper(doomed)
            helper.wait_for("ready")
            self.record(helper, seconds=3.0)  # a new microphone can take a moment to deliver
            self.assertEqual(status(), "Paused")
            x_server = next(p["pid"] for p in doomed.pids if p["name"] == "xvfb")
            os.kill(x_server, signal.SIGKILL)
            self.assertEqual(helper.wait_exit(), 0)
            after = helper.remaining_events()
            self.assertEqual([e["type"] for e in after], ["audio_ready"], (after, helper.stderr_text()))
            self.assertEqual(status(), "Playing")
            mpv.terminate()
            mpv.wait()

    @unittest.skipUnless(os.geteuid() == 0, "mounting a small file system takes root")
    def test_a_temporary_directory_that_fills_up_ends_the_recording_with_what_fits(self):
        tiny = self.session.path("tiny")
        os.makedirs(tiny, exist_ok=True)
        # About two seconds of 16 kHz 16-bit mono, and a recording of four.
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", tiny], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", tiny])
        helper = HelperProcess(dict(self.env, XDG_RUNTIME_DIR=tiny)).start()
        self.helpers.append(helper)
        helper.wait_for("ready")
        self.record(helper, seconds=4.0)
        ready = helper.wait_for("audio_ready")
        failures = [l for l in helper.log_lines() if l.startswith("запись прервана: ошибка записи файла: ")]
        self.assertEqual(len(failures), 1, helper.log_lines())
        self.assertLess(ready["duration"], 3.0)
        # What fits is a whole, readable recording for the parent.
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                "default=nw=1:nk=1", ready["path"]], capture_output=True, text=True)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        self.assertGreater(float(probe.stdout), 0.4)
        helper.send({"type": "result", "text": "готово"})
        helper.wait_for("inserted")
        self.assertEqual([n for n in os.listdir(tiny) if n.startswith("ov-dictation-")], [])

    def test_the_sound_server_killed_mid_recording_hands_the_audio_over_and_comes_back(self):
        with DesktopSession(parts=self.parts) as shaky:
            shaky.spawn("mic-feed", ["paplay", "--device=micfeed", self.tone])
            helper = self.start_helper(shaky)
            helper.wait_for("ready")
            self.record(helper, seconds=3.0)  # a new microphone can take a moment to deliver
            server = next(p["pid"] for p in shaky.pids if p["name"] == "pulseaudio")
            os.kill(server, signal.SIGKILL)
            self.assertGreater(helper.wait_for("audio_ready")["duration"], 0.4)
            self.assertIn("запись прервана: микрофон пропал — запись завершена", helper.log_lines())
            helper.send({"type": "error", "message": "Сбой"})

            shaky.restart_sound()
            shaky.spawn("mic-feed-again", ["paplay", "--device=micfeed", self.tone])
            self.record(helper, seconds=3.0)
            helper.send({"type": "toggle"})
            self.assertGreater(helper.wait_for("audio_ready")["duration"], 0.4)

    def test_a_flood_of_commands_is_answered_in_order_with_bounded_memory(self):
        helper = self.started_helper()
        pid = helper.proc.pid
        time.sleep(2)  # what the helper loads once it is up has loaded
        at_rest = resident_kib(pid)
        count = 100_000
        marker = lambda i: i % 1000 == 999  # noqa: E731
        helper.write(b"".join(b'{"type":"list_devices"}\n' if marker(i) else b'{"type":"permissions"}\n'
                              for i in range(count)))
        types = [helper.next_event()["type"] for _ in range(count)]
        self.assertEqual(types, ["devices" if marker(i) else "permissions" for i in range(count)])
        self.assertLess(peak_resident_kib(pid) - at_rest, 16 * 1024, "resident KiB grew under the flood")

    def test_an_indicator_scale_no_screen_can_hold_is_drawn_at_what_fits_and_the_helper_keeps_answering(self):
        helper = self.started_helper()
        # Drawn as asked, the panel would want gigabytes; with its address space bounded a relapse
        # fails here instead of starving the machine.
        bound = (status_kib(helper.proc.pid, "VmSize") + 1024 * 1024) * 1024
        resource.prlimit(helper.proc.pid, resource.RLIMIT_AS, (bound, bound))
        helper.send({"type": "config", "config": {"indicatorScale": 1e9}})
        self.record(helper)
        helper.send({"type": "permissions"})
        helper.wait_for("permissions")
        self.assertRegex(helper.wait_for_log("индикатор: масштаб"), r"^индикатор: масштаб 1e\+09 вне допустимого, взят \d")
        helper.send({"type": "toggle"})
        helper.wait_for("audio_ready")

    def test_a_helper_installed_without_its_audio_module_records_wav_and_says_so_for_m4a(self):
        alone = self.session.path("alone")
        os.makedirs(alone, exist_ok=True)
        binary = os.path.join(alone, "dictation-helper")
        shutil.copy(os.environ["HELPER"], binary)  # without dictation-aac.so beside it
        helper = HelperProcess(self.env, binary).start()
        self.helpers.append(helper)
        helper.wait_for("ready")
        self.record(helper)
        helper.send({"type": "toggle"})
        helper.wait_for("audio_ready")
        helper.send({"type": "error", "message": "Сбой"})
        self.assertFalse([l for l in helper.log_lines() if l.startswith("модуль AAC")], "WAVE needs no module")

        helper.send({"type": "config", "config": {"format": "m4a"}})
        helper.wait_for_log("модуль AAC не загружен: ")
        helper.send({"type": "toggle"})
        outcome, line = helper.wait_recording_attempt()
        self.assertEqual(outcome, "failed")
        self.assertIn("не найден модуль записи звука", line)
        runtime = self.env["XDG_RUNTIME_DIR"]
        self.assertEqual([n for n in os.listdir(runtime) if n.startswith("ov-dictation-")], [])

    def test_the_aac_module_is_loaded_only_once_m4a_is_configured_and_a_start_right_then_records(self):
        def aac_mapped(pid):
            with open(f"/proc/{pid}/maps") as maps:
                return "libvo-aacenc" in maps.read()

        helper = self.started_helper()
        self.record(helper)
        helper.send({"type": "toggle"})
        helper.wait_for("audio_ready")
        helper.send({"type": "error", "message": "Сбой"})
        self.assertFalse(aac_mapped(helper.proc.pid), "a WAVE recording loaded the AAC encoder")
        # The toggle right behind the config may come while the module is still loading.
        helper.send({"type": "config", "config": {"format": "m4a"}})
        self.record(helper)
        helper.send({"type": "toggle"})
        ready = helper.wait_for("audio_ready")
        self.assertTrue(ready["path"].endswith(".m4a"), ready)
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of",
                                "default=nw=1:nk=1", ready["path"]], capture_output=True, text=True)
        self.assertEqual(probe.stdout.strip(), "aac", probe.stderr)
        self.assertTrue(aac_mapped(helper.proc.pid))

    def test_a_muted_output_the_user_chose_stays_muted_through_a_kill(self):
        self.pactl("set-sink-mute", "@DEFAULT_SINK@", "1")
        helper = self.started_helper()
        self.record(helper)
        helper.signal(signal.SIGKILL)
        helper.wait_exit()
        restarted = self.started_helper()
        restarted.send({"type": "permissions"})
        restarted.wait_for("permissions")
        self.assertTrue(self.output_muted())


if __name__ == "__main__":
    unittest.main(verbosity=2)
