"""The parent link as a parent meets it: the helper on the simulated desktop, driven as a process."""

import json
import os
import re
import signal
import stat
import subprocess
import tempfile
import threading
import time
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from helper_process import EVENT_VALIDATORS, SCHEMA_DIR, HelperProcess, event_error, schema_validators  # noqa: E402
from proc_figures import peak_resident_kib  # noqa: E402

SIM_HELPER = os.environ["SIM_HELPER"]
END_OF_INPUT = "stdin закрыт — главный процесс завершился, выходим"


def start():
    return HelperProcess(os.environ.copy(), SIM_HELPER)


# The simulated desktop, where everything works.
SIM_DESKTOP = {c: {"backend": "sim", "works": True} for c in ("hotkeys", "paste", "clipboard", "focus", "indicator")}
READY = {"type": "ready", "accessibility": True, "desktop": SIM_DESKTOP}
PERMISSIONS = {"type": "permissions", "accessibility": True, "desktop": SIM_DESKTOP}


class StartUp(unittest.TestCase):
    def test_ready_comes_once_and_first(self):
        with start() as helper:
            self.assertEqual(helper.next_event(), READY)
            helper.close_stdin()
            self.assertEqual(helper.remaining_events(), [])
            self.assertEqual(helper.wait_exit(), 0)
            self.assertEqual(helper.log_lines()[0], "хелпер запущен, Универсальный доступ: true")


class Reading(unittest.TestCase):
    # (what the parent writes, how many `permissions` replies it gets)
    ROWS = [
        ("two in one write", b'{"type":"permissions"}\n{"type":"permissions"}\n', 2),
        ("blank lines", b"\n\n\n", 0),
        ("array, string, number, broken", b'[{"type":"permissions"}]\n"permissions"\n42\n{"type":\n', 0),
        ("junk then a good line", b'not json\n{"type":"permissions"}\n', 1),
        ("carriage return and spaces", b' {"type":"permissions"} \r\n', 1),
        ("empty object", b"{}\n", 0),
        ("type of another kind", b'{"type":1}\n{"type":null}\n{"type":"PERMISSIONS"}\n', 0),
        ("invalid UTF-8", b'{"type":"permissions","x":"\xff"}\n', 0),
    ]

    def test_lenient_reading(self):
        for name, data, replies in self.ROWS:
            with self.subTest(name), start() as helper:
                helper.wait_for("ready")
                helper.write(data)
                # A marker reply shows that everything before it has been handled.
                helper.send({"type": "list_devices"})
                before = helper.events_until("devices")[:-1]
                self.assertEqual(before, [PERMISSIONS] * replies)

    def test_object_split_across_writes_arrives_once(self):
        with start() as helper:
            helper.wait_for("ready")
            for piece in (b'{"ty', b'pe":"perm', b'issions"}', b"\n"):
                helper.write(piece)
            self.assertEqual(helper.next_event(), PERMISSIONS)

    def test_replies_keep_the_order_of_commands(self):
        with start() as helper:
            helper.wait_for("ready")
            commands = [{"type": "permissions"} if i % 2 else {"type": "list_devices"} for i in range(5000)]
            helper.write(b"".join((json.dumps(c) + "\n").encode() for c in commands))
            helper.close_stdin()
            events = helper.remaining_events()
            self.assertEqual([e["type"] for e in events], ["permissions" if i % 2 else "devices" for i in range(5000)])
            self.assertEqual(helper.wait_exit(), 0)


class Catalogue(unittest.TestCase):
    """Every event the simulated desktop can bring about, each checked against the reference's
    schema as it is read; the rest come from the real desktop, in the e2e tier."""

    def test_each_event_the_sim_helper_can_send(self):
        both_on_one_combination = {"keyCode": 49, "carbonModifiers": 2560}
        with start() as helper:
            helper.wait_for("ready")
            helper.send({"type": "permissions"})
            helper.send({"type": "list_devices"})
            helper.send({"type": "config", "config": {"recordHotkey": both_on_one_combination,
                                                      "transcriptsHotkey": both_on_one_combination}})
            helper.send({"type": "toggle"})
            helper.wait_for("recording_started")
            helper.send({"type": "toggle"})  # far too short to be heard
            self.assertEqual(helper.wait_for("cancelled")["reason"], "Запись слишком короткая")
            helper.send({"type": "quit"})
            helper.remaining_events()
            self.assertEqual(helper.wait_exit(), 0)
            self.assertEqual([e["type"] for e in helper.seen],
                             ["ready", "permissions", "devices", "warning", "recording_started", "cancelled"])


class Reference(unittest.TestCase):
    """The schema that every event read in the tests is checked against."""

    AUDIO = {"type": "audio_ready", "id": "0f8fad5b-d9cb-469f-a165-70867728950e",
             "path": "/run/user/1000/ov-dictation-0f8fad5b-d9cb-469f-a165-70867728950e.wav",
             "duration": 1.5, "app": "Текстовый редактор", "bundleId": "org.gnome.TextEditor"}
    # (what is wrong, the event)
    WRONG = [
        ("unknown type", {"type": "audio_done"}),
        ("member not in the reference", {"type": "ready", "accessibility": True, "version": 1}),
        ("member missing", {"type": "recording_started"}),
        ("member of another kind", {"type": "permissions", "accessibility": "true"}),
        ("capability the report does not have", dict(PERMISSIONS, desktop=dict(SIM_DESKTOP, camera=SIM_DESKTOP["paste"]))),
        ("capability missing", dict(READY, desktop={"paste": SIM_DESKTOP["paste"]})),
        ("failing without saying what it needs", dict(READY, desktop=dict(SIM_DESKTOP, paste={
            "backend": "X11", "works": False, "message": "Нет XTEST."}))),
        ("needs of another kind", dict(READY, desktop=dict(SIM_DESKTOP, paste={
            "backend": "X11", "works": False, "needs": "reboot", "message": "Нет XTEST."}))),
        ("working with a message", dict(READY, desktop=dict(SIM_DESKTOP, paste={
            "backend": "X11", "works": True, "message": "Всё хорошо."}))),
        ("null for a string", dict(AUDIO, bundleId=None)),
        ("duration as a string", dict(AUDIO, duration="1.5")),
        ("file not named by the id", dict(AUDIO, path="/tmp/speech.wav")),
        ("paste that succeeded with a reason", {"type": "inserted", "ok": True, "app": "xterm", "reason": "x"}),
        ("copy without a reason", {"type": "inserted", "ok": False}),
        ("copy for a reason the helper never gives", {"type": "inserted", "ok": False, "reason": "сбой"}),
        ("device without a name", {"type": "devices", "items": [{"uid": "mic"}],
                                   "defaultTitle": "Системный микрофон по умолчанию"}),
        ("warning in other words", {"type": "warning", "message": "Alt+Пробел занято"}),
        ("cancelled without a reason", {"type": "cancelled", "reason": ""}),
        ("permission of another kind", {"type": "permission_needed", "what": "camera"}),
        ("menu event with a member", {"type": "open_app", "from": "tray"}),
    ]

    def test_wrong_events_are_rejected(self):
        self.assertIsNone(event_error(self.AUDIO))
        # A parent written for helpers before the desktop report reads the same shape as before.
        self.assertIsNone(event_error({"type": "ready", "accessibility": True}))
        self.assertIsNone(event_error({"type": "permissions", "accessibility": False}))
        for name, event in self.WRONG:
            with self.subTest(name):
                self.assertIsNotNone(event_error(event))

    def test_a_helper_writing_a_wrong_event_fails_the_test_that_reads_it(self):
        with tempfile.TemporaryDirectory() as work:
            fake = os.path.join(work, "helper")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\necho '{\"type\":\"ready\",\"accessibility\":1}'\n")
            os.chmod(fake, stat.S_IRWXU)
            helper = HelperProcess(os.environ.copy(), fake)
            with self.assertRaises(AssertionError) as ended:
                with helper:
                    with self.assertRaises(AssertionError) as read:
                        helper.next_event()
            self.assertIn("accessibility", str(read.exception))
            self.assertIn("accessibility", str(ended.exception))

    def test_the_examples_in_the_reference_keep_to_the_schema(self):
        # Lines "→ {...}" are what the parent writes, "← {...}" what the helper writes.
        commands = schema_validators("commands")
        with open(os.path.join(SCHEMA_DIR, "..", "protocol.md"), encoding="utf-8") as f:
            lines = re.findall(r"^(→|←) (\{.*\})$", f.read(), re.MULTILINE)
        self.assertGreater(len(lines), 20)
        seen = {"→": set(), "←": set()}
        for arrow, text in lines:
            with self.subTest(text):
                message = json.loads(text)
                seen[arrow].add(message["type"])
                if arrow == "←":
                    self.assertIsNone(event_error(message))
                else:
                    self.assertIn(message["type"], commands)
                    commands[message["type"]].validate(message)
        self.assertEqual(seen, {"→": set(commands), "←": set(EVENT_VALIDATORS)}, "a message without an example")


class Flood(unittest.TestCase):
    COMMANDS = 100_000

    def test_every_reply_in_order_with_bounded_memory(self):
        # A raw process, so that the parent can truly stop reading: its pipe fills, the helper's
        # writer blocks, and the helper must stop taking commands rather than pile up replies.
        # Under AddressSanitizer freed memory is held back for a while; let it go at once, so that
        # what stays resident is what the helper really holds.
        env = dict(os.environ, ASAN_OPTIONS="quarantine_size_mb=0")
        proc = subprocess.Popen([SIM_HELPER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, env=env)
        try:
            self.assertEqual(json.loads(proc.stdout.readline())["type"], "ready")
            at_rest = peak_resident_kib(proc.pid)
            marker = lambda i: i % 1000 == 999  # noqa: E731
            batch = b"".join(b'{"type":"list_devices"}\n' if marker(i) else b'{"type":"permissions"}\n'
                             for i in range(self.COMMANDS))
            writer = threading.Thread(target=lambda: (proc.stdin.write(batch), proc.stdin.close()))
            writer.start()
            time.sleep(3)  # reading nothing meanwhile
            peak = peak_resident_kib(proc.pid)
            types = [json.loads(proc.stdout.readline())["type"] for _ in range(self.COMMANDS)]
            writer.join()
            self.assertEqual(types, ["devices" if marker(i) else "permissions" for i in range(self.COMMANDS)])
            # Holding the whole flood would take well over this; a bounded backlog takes a few MiB.
            self.assertLess(peak - at_rest, 12 * 1024, f"resident KiB grew from {at_rest} while the parent did not read")
            self.assertEqual(proc.wait(timeout=30), 0)
        finally:
            proc.kill()
            proc.wait()
            proc.stdout.close()


class Ending(unittest.TestCase):
    def test_end_of_input_logs_and_exits_normally(self):
        with start() as helper:
            helper.wait_for("ready")
            helper.write(b'{"type":"permissions"}')  # no line feed: never delivered
            helper.close_stdin()
            self.assertEqual(helper.remaining_events(), [])
            self.assertEqual(helper.wait_exit(), 0)
            self.assertIn(END_OF_INPUT, helper.log_lines())

    def test_quit_and_signals_take_the_normal_way_out(self):
        ways = {
            "quit": lambda h: h.send({"type": "quit"}),
            "SIGTERM": lambda h: h.signal(signal.SIGTERM),
            "SIGINT": lambda h: h.signal(signal.SIGINT),
            "SIGHUP": lambda h: h.signal(signal.SIGHUP),
        }
        for name, way in ways.items():
            with self.subTest(name), start() as helper:
                helper.wait_for("ready")
                way(helper)
                self.assertEqual(helper.wait_exit(), 0)
                self.assertNotIn(END_OF_INPUT, helper.log_lines())

    def test_a_parent_that_stopped_reading_does_not_keep_the_helper_from_ending(self):
        # (ending, whether the helper holds back its reading too)
        for name, past_back_pressure in [("SIGTERM", True), ("quit", False), ("end of input", False)]:
            with self.subTest(name, past_back_pressure=past_back_pressure), start() as helper:
                helper.wait_for("ready")
                helper.end_while_stalled(name, past_back_pressure)
                self.assertEqual(helper.wait_exit(timeout=20), 0)

    def test_stdout_carries_only_protocol_lines(self):
        with start() as helper:
            helper.wait_for("ready")
            helper.send({"type": "list_devices"})
            helper.send({"type": "recent", "items": [{"id": 1, "text": "строка\nс переводом"}]})
            helper.send({"type": "quit"})
            helper.remaining_events()
            helper.wait_exit()
            self.assertEqual(helper.bad_lines, [])
            self.assertEqual([e["type"] for e in helper.seen], ["ready", "devices"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
