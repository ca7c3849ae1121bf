#!/usr/bin/python3
"""The recorder on a real sound server with virtual microphones: files, levels, devices and route
changes, driven through tests/audio/audio-probe; on PulseAudio, and on PipeWire's pulse server with
DESKTOP_SESSION_SOUND_SERVER=pipewire."""
import json
import math
import os
import queue
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from desktop_session import DesktopSession  # noqa: E402

PROBE = os.path.join(os.environ.get("BUILD_DIR", ""), "tests", "audio", "audio-probe")
DEADLINE = 30.0
REBUILT = "[dictation] аудиомаршрут сменился — тракт пересобран, запись продолжается"
LIMIT = "аудиоустройство переключается снова и снова — запись завершена"
GONE = "микрофон пропал — запись завершена"


def wait_for(predicate, what, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


class Probe:
    """The probe process: commands in, answers back; events and log lines kept as they come."""

    def __init__(self, env):
        self.proc = subprocess.Popen([PROBE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=env)
        self.answers = queue.Queue()
        self.levels, self.failures, self.log = [], [], []
        self.readers = [threading.Thread(target=self._read_stdout, daemon=True),
                        threading.Thread(target=self._read_stderr, daemon=True)]
        for reader in self.readers:
            reader.start()

    def _read_stdout(self):
        for line in self.proc.stdout:
            message = json.loads(line)
            if message.get("event") == "level":
                self.levels.append(message["value"])
            elif message.get("event") == "failure":
                self.failures.append(message["text"])
            else:
                self.answers.put(message["answer"])
        self.answers.put(EOFError)

    def _read_stderr(self):
        for line in self.proc.stderr:
            self.log.append(line.rstrip("\n"))

    def ask(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        try:
            answer = self.answers.get(timeout=DEADLINE)
        except queue.Empty:
            raise AssertionError(f"no answer to {command!r}; log: {self.log}")
        if answer is EOFError:
            raise AssertionError(f"the probe ended (code {self.proc.poll()}); log: {self.log}")
        return answer

    def rebuilds(self):
        return self.log.count(REBUILT)

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=DEADLINE)
        for reader in self.readers:
            reader.join(timeout=DEADLINE)
        self.proc.stdout.close()
        self.proc.stderr.close()


class SoundServer:
    """A sound-only session, with virtual microphones added and removed as a test needs."""

    def __init__(self):
        self.session = DesktopSession(parts={"sound"}).start()
        self.env = self.session.env
        self.clocks = {}
        self.wait_until_delivering("vmic")

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, check=True, capture_output=True,
                              text=True).stdout.strip()

    def add_microphone(self, name, rate, channels):
        """A source `name` fed by the null sink `name`-feed, kept running by a reader on its monitor."""
        sink = self.pactl("load-module", "module-null-sink", f"sink_name={name}-feed", f"rate={rate}",
                          f"channels={channels}")
        source = self.pactl("load-module", "module-remap-source", f"master={name}-feed.monitor",
                            f"source_name={name}", f"channels={channels}",
                            f"source_properties=device.description=Mic-{name}")
        self.clocks[name] = self.session.spawn(f"clock-{name}", [
            "parec", "--latency-msec=10", f"--device={name}-feed.monitor", "--raw", "/dev/null"])
        self.wait_until_delivering(name)
        return sink, source

    def wait_until_delivering(self, source):
        """A new null-sink microphone stays mute for a moment after it appears; tests start after."""
        reader = subprocess.Popen(["parec", "--latency-msec=10", f"--device={source}", "--raw"],
                                  stdout=subprocess.PIPE, env=self.env)
        try:
            ready, _, _ = select.select([reader.stdout], [], [], DEADLINE)
            if not ready or not reader.stdout.read1(4096):
                raise AssertionError(f"{source} delivers nothing")
        finally:
            reader.kill()
            reader.wait()
            reader.stdout.close()

    def remove_source(self, module):
        self.pactl("unload-module", module)

    def lose_default_source(self):
        """PipeWire between the removal of the default input and its session manager's next
        choice, made to last: the default names a node that is gone, and the pulse server names
        none ("@DEFAULT_SOURCE@") until a default is named again by the call returned."""
        def name(source):  # as WirePlumber writes its choice
            subprocess.run(["pw-metadata", "0", "default.audio.source", f'{{ "name": "{source}" }}',
                            "Spa:String:JSON"], env=self.env, check=True, capture_output=True)
            shown = "@DEFAULT_SOURCE@" if source == "unplugged" else source
            wait_for(lambda: self.pactl("get-default-source") == shown, f"{shown} as the default input")
        current = self.pactl("get-default-source")
        name("unplugged")
        return lambda: name(current)

    def speak(self, sink, path):
        subprocess.run(["paplay", f"--device={sink}", path], env=self.env, check=True)

    def stop(self):
        self.session.stop()


def wav_rms(frames):
    count = len(frames) // 2
    samples = struct.unpack(f"<{count}h", frames[:2 * count])
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples)) / 32768.0


class AudioCaptureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="audio-test-")
        cls.speech = os.path.join(cls.work, "speech.wav")
        subprocess.run(["espeak-ng", "-w", cls.speech, "Dictation test. The quick brown fox jumps over "
                        "the lazy dog, and the microphone hears every word."], check=True)
        with wave.open(cls.speech) as w:
            cls.speech_seconds = w.getnframes() / w.getframerate()
        cls.server = SoundServer()
        cls.server.add_microphone("mic48", 48000, 2)
        cls.server.add_microphone("mic44", 44100, 1)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.probe = Probe(self.server.env)
        self.addCleanup(self.probe.close)

    def path(self, name):
        path = os.path.join(self.work, name)
        if os.path.exists(path):
            os.unlink(path)
        return path

    def record(self, name, fmt="wav16", uid="", feed="micfeed", speak=True):
        self.assertEqual(self.probe.ask(f"start {self.path(name)} {fmt} {uid}"), {"started": True})
        if speak:
            self.server.speak(feed, self.speech)
        else:
            time.sleep(1.0)
        return self.probe.ask("stop")

    def test_wav_from_each_microphone_is_16_bit_mono_16k_with_the_speech(self):
        for uid, feed in (("mic48", "mic48-feed"), ("mic44", "mic44-feed"), ("vmic", "micfeed")):
            with self.subTest(uid=uid):
                self.probe.levels.clear()
                result = self.record(f"{uid}.wav", uid=uid, feed=feed)
                self.assertTrue(result["hadSignal"])
                self.assertEqual(os.stat(result["path"]).st_mode & 0o777, 0o600)
                with wave.open(result["path"]) as w:
                    self.assertEqual((w.getframerate(), w.getnchannels(), w.getsampwidth()), (16000, 1, 2))
                    frames = w.getnframes()
                    audio = w.readframes(frames)
                self.assertAlmostEqual(frames / 16000, result["duration"], delta=1 / 16000)
                self.assertGreater(result["duration"], self.speech_seconds - 4096 / 16000)
                # The loudest half second holds speech at a plain speaking level.
                step = 8000 * 2
                loudest = max(wav_rms(audio[i:i + step]) for i in range(0, len(audio), step))
                self.assertGreater(loudest, 0.02)
                self.assertGreater(max(self.probe.levels), 0.004)
                self.assertTrue(all(0 <= level <= 1.5 for level in self.probe.levels))
                # At most one report per 0.05 s, however small the server's fragments are.
                self.assertLessEqual(len(self.probe.levels), 20 * result["duration"] + 2)

    def test_m4a_is_aac_mono_24k_near_64_kbit(self):
        result = self.record("speech.m4a", fmt="m4a", uid="mic48", feed="mic48-feed")
        self.assertTrue(result["hadSignal"])
        probe = json.loads(subprocess.run(
            ["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels,bit_rate,duration",
             "-of", "json", result["path"]], check=True, capture_output=True, text=True).stdout)
        stream = probe["streams"][0]
        self.assertEqual((stream["codec_name"], stream["sample_rate"], stream["channels"]), ("aac", "24000", 1))
        # 64 kbit/s on average, also on speech with silent pauses (bench/desktop/recording_figures
        # prints the figure).
        self.assertAlmostEqual(int(stream["bit_rate"]), 64000, delta=64000 * 0.1)
        self.assertAlmostEqual(float(stream["duration"]), result["duration"], delta=0.1)

    def test_digital_silence_is_no_signal(self):
        self.probe.levels.clear()
        result = self.record("silence.wav", uid="mic44", speak=False)
        self.assertFalse(result["hadSignal"])
        self.assertGreater(result["duration"], 0.5)
        self.assertTrue(self.probe.levels, "levels are reported even in silence")
        self.assertLessEqual(max(self.probe.levels), 0.004)

    def test_device_list_and_the_fallback_of_an_unknown_device(self):
        devices = self.probe.ask("devices")
        uids = [d["uid"] for d in devices]
        self.assertFalse([u for u in uids if u.endswith(".monitor")], uids)
        self.assertIn({"uid": "vmic", "name": "VirtualMicrophone"}, devices)
        self.assertIn("mic48", uids)
        self.assertFalse(self.probe.ask("exists nowhere"))

        _, source = self.server.add_microphone("late", 16000, 1)
        self.addCleanup(self.server.remove_source, source)
        self.assertIn({"uid": "late", "name": "Mic-late"}, self.probe.ask("devices"))
        self.assertTrue(self.probe.ask("exists late"))

        # An unknown device records from the default input, without a failure or a log line.
        result = self.record("unknown.wav", uid="nowhere", feed="micfeed")
        self.assertTrue(result["hadSignal"])
        self.assertEqual(self.probe.failures, [])
        self.assertEqual(self.probe.log, [])
        self.assertTrue(self.probe.ask("access"))

    def test_file_is_created_exclusively_and_never_through_a_link(self):
        taken = self.path("taken.m4a")
        with open(taken, "w") as f:
            f.write("someone else's")
        target = self.path("target.wav")
        link = self.path("link.wav")
        os.symlink(target, link)
        for path in (taken, link):
            with self.subTest(path=os.path.basename(path)):
                answer = self.probe.ask(f"start {path} {'m4a' if path.endswith('m4a') else 'wav16'}")
                self.assertEqual(answer, {"error": "Запись не удалась: не удалось создать файл: файл уже существует"})
                self.assertFalse(self.probe.ask("recording"))
        self.assertFalse(os.path.exists(target))
        with open(taken) as f:
            self.assertEqual(f.read(), "someone else's")

    def test_source_unloaded_mid_recording_goes_on_from_the_default_in_the_same_file(self):
        _, source = self.server.add_microphone("brief", 48000, 2)
        self.assertEqual(self.probe.ask(f"start {self.path('moved.wav')} wav16 brief"), {"started": True})
        self.server.speak("brief-feed", self.speech)
        self.server.remove_source(source)
        wait_for(lambda: self.probe.rebuilds() == 1, "the rebuild")
        self.server.speak("micfeed", self.speech)
        result = self.probe.ask("stop")
        self.assertEqual(self.probe.failures, [])
        with wave.open(result["path"]) as w:
            audio = w.readframes(w.getnframes())
        self.assertGreater(result["duration"], 2 * self.speech_seconds - 0.5)
        half = len(audio) // 2
        self.assertGreater(wav_rms(audio[:half]), 0.005, "speech before the change")
        self.assertGreater(wav_rms(audio[half:]), 0.005, "speech after the change")
        self.assertIsNone(self.probe.ask("stop"), "a second stop gives nothing")

    def test_a_moment_without_a_default_input_neither_ends_nor_refuses_a_recording(self):
        if self.server.session.sound_server != "pipewire":
            self.skipTest("PulseAudio names the next default input as it removes the last")
        self.assertEqual(self.probe.ask(f"start {self.path('nodefault.wav')} wav16"), {"started": True})
        self.server.speak("micfeed", self.speech)
        self.addCleanup(self.server.lose_default_source())
        other = Probe(self.server.env)
        self.addCleanup(other.close)
        self.assertEqual(other.ask(f"start {self.path('meanwhile.wav')} wav16"), {"started": True})
        self.assertIsNotNone(other.ask("stop"))
        self.server.speak("micfeed", self.speech)
        result = self.probe.ask("stop")
        self.assertEqual((self.probe.failures, self.probe.rebuilds()), ([], 0))
        with wave.open(result["path"]) as w:
            audio = w.readframes(w.getnframes())
        half = len(audio) // 2
        self.assertGreater(wav_rms(audio[:half]), 0.005, "speech before")
        self.assertGreater(wav_rms(audio[half:]), 0.005, "speech while no default is named")

    def test_sixth_quick_change_ends_the_recording(self):
        self.assertEqual(self.probe.ask(f"start {self.path('changes.wav')} wav16"), {"started": True})
        try:
            for change, source in enumerate(["mic44", "vmic"] * 3, start=1):
                self.server.pactl("set-default-source", source)
                if change <= 5:
                    wait_for(lambda: self.probe.rebuilds() == change, f"rebuild {change}")
            wait_for(lambda: self.probe.failures, "the limit")
        finally:
            self.server.pactl("set-default-source", "vmic")
        self.assertEqual(self.probe.failures, [LIMIT])
        self.assertTrue(self.probe.ask("recording"))
        self.assertIsNotNone(self.probe.ask("stop"))

    def test_write_failure_is_reported_per_buffer_while_capture_goes_on(self):
        self.assertTrue(self.probe.ask("limit 8000"))  # a quarter of a second of WAV
        self.addCleanup(self.probe.ask, f"limit {2**64 - 1}")
        self.assertEqual(self.probe.ask(f"start {self.path('full.wav')} wav16 mic48"), {"started": True})
        self.server.speak("mic48-feed", self.speech)
        wait_for(lambda: len(self.probe.failures) >= 3, "repeated write failures")
        self.assertEqual(set(self.probe.failures), {"ошибка записи файла: файл слишком велик"})
        levels = len(self.probe.levels)
        wait_for(lambda: len(self.probe.levels) > levels, "levels while failing")
        self.assertTrue(self.probe.ask("recording"))
        self.assertIsNotNone(self.probe.ask("stop"))


class OnlyInputTest(unittest.TestCase):
    def test_the_only_input_vanishing_ends_the_recording_and_keeps_its_audio(self):
        server = SoundServer()
        self.addCleanup(server.stop)
        probe = Probe(server.env)
        self.addCleanup(probe.close)
        work = tempfile.mkdtemp(prefix="audio-test-")
        self.addCleanup(shutil.rmtree, work, True)
        speech = os.path.join(work, "speech.wav")
        subprocess.run(["espeak-ng", "-w", speech, "Only one microphone here."], check=True)

        modules = server.pactl("list", "short", "modules").splitlines()
        vmic = next(line.split()[0] for line in modules if "source_name=vmic" in line)
        self.assertEqual(probe.ask(f"start {work}/only.wav wav16"), {"started": True})
        server.speak("micfeed", speech)
        server.remove_source(vmic)
        wait_for(lambda: probe.failures, "the failure")
        self.assertEqual(probe.failures, [GONE])
        self.assertEqual(probe.rebuilds(), 0)
        result = probe.ask("stop")
        self.assertTrue(result["hadSignal"])
        self.assertGreater(result["duration"], 1.0)
        self.assertEqual(probe.ask("devices"), [])


if __name__ == "__main__":
    unittest.main()
