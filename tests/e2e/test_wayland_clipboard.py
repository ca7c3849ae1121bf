#!/usr/bin/python3
"""The Wayland clipboard against real Wayland clients, wl-copy and wl-paste, and a second driver as
another program holding several types at once (wl-copy holds one): data control on a headless sway
and a headless KWin, and the clipboard of mutter's remote desktop on a headless mutter, through the
same tests. Every wait is on an answer or an event; none is a pause."""
import hashlib
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_process import Driver, LineProcess, wait_until  # noqa: E402
from wayland_fixtures import MutterTestCase, WaylandTestCase  # noqa: E402

WAIT = 30.0
TEXT = "Привет, мир — ёж 🎉"
TEXT_TYPES = ["text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING", "x-kde-passwordManagerHint"]
IMAGE = os.urandom(3 * 1024 * 1024)  # many times what a pipe holds, both ways
RICH = {
    "text/plain;charset=utf-8": TEXT.encode(),
    "text/html": f"<b>{TEXT}</b>".encode(),
    "image/png": IMAGE,
}


def digest(data):
    return hashlib.sha256(data).hexdigest()


class ClipboardDriver(Driver):
    def await_fetch(self, limit_ms):
        """Asks for the fetch receipt; its answer comes later as a line with the returned id."""
        return self.ask_later("await_fetch", limit_ms=limit_ms)

    def receipt(self):
        answer = json.loads(self.next_line())
        return answer["id"], answer["fetched"]

    def snapshot(self):
        answer = self.ask("snapshot")
        items = answer["items"]
        return {p["type"]: (p["size"], p["sha256"]) for p in items[0]} if items else {}, answer["offered"]


class ClipboardTestCase(WaylandTestCase):
    programs = ("wl-copy", "wl-paste")
    driver_class = ClipboardDriver

    def paste(self, mime):
        """The clipboard's bytes as `mime`, as wl-paste reads them; None when it cannot."""
        out = subprocess.run(["wl-paste", "--no-newline", "--type", mime], env=self.env, capture_output=True,
                             timeout=WAIT)
        return out.stdout if out.returncode == 0 else None

    def offered(self):
        out = subprocess.run(["wl-paste", "--list-types"], env=self.env, capture_output=True, text=True, timeout=WAIT)
        return out.stdout.split() if out.returncode == 0 else []

    def copy(self, data, mime):
        """wl-copy holds the clipboard with one type until another copy comes or it is killed."""
        path = os.path.join(self.session.runtime_dir, "copied")
        with open(path, "wb") as f:
            f.write(data)
        with open(path, "rb") as f:
            process = subprocess.Popen(["wl-copy", "--foreground", "--type", mime], stdin=f, env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started.append(process)
        # Its types tell (not our hint, its own type), where a read could pass for a paste of ours.
        wait_until("wl-copy holding the clipboard",
                   lambda: (lambda types: mime in types and TEXT_TYPES[-1] not in types)(self.offered()))
        return process

    def let_go(self, holder):
        """Ends a program that holds the clipboard, and its content with it."""
        if isinstance(holder, LineProcess):
            holder.stop()
        else:
            holder.kill()
            holder.wait()

    def hold(self, content):
        """Another driver holds {type: bytes}, in order; returns it."""
        files = []
        for index, (mime, data) in enumerate(content.items()):
            files.append([mime, os.path.join(self.session.runtime_dir, f"held-{index}")])
            with open(files[-1][1], "wb") as f:
                f.write(data)
        holder = self.driver()
        holder.ask("write_files", files=files)
        return holder


class ClipboardTests:
    """What every Wayland clipboard of ours does, whichever compositor serves it."""
    backends = ("буфер обмена — Wayland data control", "вставка — Wayland virtual keyboard")

    def test_another_programs_content_is_saved_and_restored_in_every_type_byte_for_byte(self):
        for owner, content in (("a program with several types", RICH), ("a program with one large type", {"image/png": IMAGE})):
            with self.subTest(owner):
                holder = self.hold(content) if len(content) > 1 else self.copy(IMAGE, "image/png")
                driver = self.driver()
                saved, offered = driver.snapshot()
                self.assertEqual(offered, list(content))
                self.assertEqual(saved, {mime: (len(data), digest(data)) for mime, data in content.items()})
                self.let_go(holder)
                # Gone, and its content with it: mutter would keep a copy of one type.
                self.copy(b"other", "text/plain;charset=utf-8")
                self.assertEqual(driver.ask("restore"), {"ok": True})
                self.assertEqual(self.offered(), list(content))
                for mime, data in content.items():
                    self.assertEqual(digest(self.paste(mime) or b""), digest(data), mime)
                driver.stop()

    def test_our_text_comes_in_every_text_type_and_only_its_read_answers_the_receipt(self):
        driver = self.driver()
        driver.ask("write_text", text=TEXT)
        pasted = driver.await_fetch(limit_ms=120000)
        # Listing the types and reading the hint are no paste: a receipt asked for now runs out.
        self.assertEqual(self.offered(), TEXT_TYPES)
        self.assertEqual(self.paste("x-kde-passwordManagerHint"), b"secret")
        unread = driver.await_fetch(limit_ms=300)
        self.assertEqual(driver.receipt(), (unread, False))
        self.assertEqual(self.paste("text/plain;charset=utf-8"), TEXT.encode())
        self.assertEqual(driver.receipt(), (pasted, True))
        for mime in ("text/plain", "UTF8_STRING", "TEXT"):
            self.assertEqual(self.paste(mime), TEXT.encode(), mime)
        # X programs under Xwayland that ask for STRING get Latin-1, as X defines it.
        self.assertEqual(self.paste("STRING"), TEXT.encode("latin-1", "replace"))
        self.assertEqual(driver.ask("data", type="UTF8_STRING")["data"], TEXT)  # ours, from memory

    def test_every_new_selection_moves_the_count_once_and_a_copy_over_our_text_ends_its_receipt(self):
        # Whatever the tests before left settles under a copy of its own (mutter takes over the
        # clipboard of an owner that is gone, when it sees it gone).
        self.let_go(self.copy(b"before", "text/plain;charset=utf-8"))
        driver = self.driver()
        count = driver.ask("count")["count"]
        count += 1
        self.assertEqual(driver.ask("write_text", text="ours")["count"], count)  # ours count at once
        pending = driver.await_fetch(limit_ms=120000)
        theirs = self.copy(b"theirs", "text/plain;charset=utf-8")
        # Long before its limit: the text is no longer ours to serve.
        self.assertEqual(driver.receipt(), (pending, False))
        count += 1
        self.assertEqual(driver.ask("count")["count"], count)
        driver.snapshot()
        count += 1
        self.assertEqual(driver.ask("restore"), {"ok": True})
        self.assertEqual(driver.ask("count")["count"], count)
        self.let_go(theirs)
        self.assertEqual(self.paste("text/plain;charset=utf-8"), b"theirs")  # ours now, given back
        count += 1
        self.assertEqual(driver.ask("write_text", text="dictated")["count"], count)
        unread = driver.await_fetch(limit_ms=300)
        self.assertEqual(driver.receipt(), (unread, False))  # nobody read it
        self.assertEqual(driver.snapshot()[1], TEXT_TYPES)

    def test_an_empty_clipboard_snapshots_empty_and_restores_to_empty(self):
        driver = self.driver()
        self.assertEqual(driver.ask("restore"), {"ok": True})  # nothing saved yet: empties it
        self.assertEqual(self.offered(), [])
        self.assertEqual(driver.snapshot(), ({}, []))
        driver.ask("write_text", text="dictated")
        self.assertEqual(driver.ask("restore"), {"ok": True})
        self.assertEqual(self.offered(), [])

    def test_the_helper_takes_this_clipboard(self):
        # The paste beside it, not given up for the clipboard.
        helper = self.started_helper(*self.backends)
        helper.send({"type": "quit"})
        self.assertEqual(helper.wait_exit(), 0, helper.stderr_text())


class DataControlClipboardTest(ClipboardTests, ClipboardTestCase):
    def test_an_image_whose_pipe_never_closes_is_cut_at_the_reads_bytes_or_time(self):
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland_endless_source.py")
        for endless, limits, why in (("write", {"limit_bytes": 1 << 20}, "bytes"),
                                     ("silent", {"limit_bytes": 1 << 30, "limit_ms": 300}, "time")):
            with self.subTest(endless):
                holder = self.line_process(["/usr/bin/python3", source, "--endless", endless])
                self.assertEqual(holder.next_line(), "ready")
                driver = self.driver()
                for _ in range(2):  # a read cut short does not stand in the way of the next
                    answer = driver.ask("snapshot", **limits)
                    self.assertEqual(answer["offered"], ["text/plain;charset=utf-8", "image/png"])
                    self.assertEqual([pair["type"] for pair in answer["items"][0]], ["text/plain;charset=utf-8"])
                    self.assertEqual(answer["cut"], {"image/png": why})
                driver.stop()
                holder.proc.kill()


class MutterClipboardTest(ClipboardTests, ClipboardTestCase, MutterTestCase):
    backends = ("буфер обмена — GNOME RemoteDesktop", "вставка — GNOME RemoteDesktop")

    def copy(self, data, mime):
        # wl-copy takes mutter's clipboard only now and then, through a window that must get the
        # focus first: another driver, with a remote desktop session of its own, copies instead.
        holder = self.hold({mime: data})
        wait_until("the copy holding the clipboard", lambda: self.offered() == [mime])
        return holder


class KwinDataControlClipboardTest(ClipboardTests, ClipboardTestCase):
    parts = {"kwin"}
    backends = ("буфер обмена — Wayland data control", "вставка — KWin fake input")

    def offered(self):
        # KWin announces no selection while the clipboard is empty, and wl-paste waits for one
        # forever: a driver of ours, which takes no announcement for empty, tells instead.
        if not hasattr(self, "observer"):
            self.observer = self.driver()
        return self.observer.ask("types")["types"]


class CompositorGoneTest(ClipboardTestCase):

    def test_a_compositor_that_goes_away_leaves_an_empty_clipboard_that_still_answers(self):
        driver = self.driver()
        count = driver.ask("write_text", text=TEXT)["count"]
        # sway may end before it answers
        subprocess.run(["swaymsg", "exit"], env=self.env, capture_output=True, timeout=WAIT)
        lost = "wayland: связь с композитором потеряна"
        wait_until("the loss seen", lambda: driver.ask("count")["count"] == count
                   and any(lost in line for line in driver.stderr if line))
        self.assertEqual(driver.ask("write_text", text="after")["count"], count)
        self.assertEqual(driver.snapshot(), ({}, []))
        waiting = driver.await_fetch(limit_ms=120000)
        self.assertEqual(driver.receipt(), (waiting, False))
        driver.stop()
        self.assertEqual(driver.proc.returncode, 0)
        self.assertEqual(sum(lost in line for line in driver.stderr if line), 1)


if __name__ == "__main__":
    unittest.main()
