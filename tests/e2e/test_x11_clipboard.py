#!/usr/bin/python3
"""The X11 clipboard engine against real X clients: a GTK owner with several targets (one of
10 MB, which travels by INCR), xclip reading back what we serve and writing over it."""
import hashlib
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_harness import HERE, PYTHON, SessionTest, wait_until, WAIT  # noqa: E402

MANAGER = os.path.join(HERE, "x_clipboard_manager.py")
ABANDONING_OWNER = os.path.join(HERE, "x_abandoning_owner.py")
ENDLESS_OWNER = os.path.join(HERE, "x_endless_owner.py")
TEXT = "Привет, мир — ёж 🎉"
IMAGE = os.urandom(10 * 1024 * 1024)  # large enough for INCR both ways; its bytes are opaque
RICH = {
    "UTF8_STRING": TEXT.encode(),
    "text/plain;charset=utf-8": TEXT.encode(),
    "text/html": f"<b>{TEXT}</b>".encode(),
    "image/png": IMAGE,
}


def digest(data):
    return hashlib.sha256(data).hexdigest()


class ClipboardEngineTest(SessionTest):
    PARTS = {"x", "dbus"}

    def snapshot(self, driver, **limits):
        answer = driver.ask("snapshot", **limits)
        items = answer["items"]
        self.cut = answer["cut"]
        return {pair["type"]: pair for pair in items[0]} if items else {}, answer["offered"]

    def test_snapshot_reads_every_target_byte_for_byte_in_the_owners_order(self):
        self.own_clipboard(RICH)
        driver = self.driver()
        pairs, offered = self.snapshot(driver)
        self.assertEqual(list(pairs), list(RICH))
        for target, data in RICH.items():
            self.assertEqual((pairs[target]["size"], pairs[target]["sha256"]), (len(data), digest(data)), target)
            self.assertEqual(pairs[target]["tag"], f"{target}/8")
        # GTK offers the meta targets too; they describe the selection and are not content.
        for meta in ("TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"):
            self.assertNotIn(meta, offered)

    def test_restore_serves_every_saved_target_back_after_the_owner_is_gone(self):
        owner = self.own_clipboard(RICH)
        driver = self.driver()
        self.snapshot(driver)
        owner.kill()
        owner.wait()
        wait_until(lambda: self.xclip_out("UTF8_STRING") is None, WAIT, "the owner gone")
        self.assertEqual(driver.ask("restore"), {"ok": True})
        targets = self.xclip_out("TARGETS").decode().split()
        for target, data in RICH.items():
            self.assertIn(target, targets)
            self.assertEqual(digest(self.xclip_out(target) or b""), digest(data), target)

    def test_written_text_offers_the_text_targets_and_asks_managers_not_to_keep_it(self):
        driver = self.driver()
        driver.ask("write_text", text=TEXT)
        for target in ("UTF8_STRING", "text/plain;charset=utf-8", "TEXT"):
            self.assertEqual(self.xclip_out(target), TEXT.encode(), target)
        # STRING is Latin-1: what it cannot hold becomes '?'.
        self.assertEqual(self.xclip_out("STRING"), "Привет, мир — ёж 🎉".encode("latin-1", "replace"))
        self.assertEqual(self.xclip_out("x-kde-passwordManagerHint"), b"secret")
        # Reading our own clipboard gives the same text without a round trip through X.
        self.assertEqual(driver.ask("data", type="UTF8_STRING")["data"], TEXT)

    def test_every_write_moves_the_change_count_exactly_once_ours_included(self):
        driver = self.driver()
        count = driver.ask("count")["count"]

        def counted(why):
            wait_until(lambda: driver.ask("count")["count"] >= count, WAIT, why)
            self.assertEqual(driver.ask("count")["count"], count, why)

        # Ours count at once: the insertion reads the count right after its own write.
        for text in ("ours", "ours again"):
            count += 1
            self.assertEqual(driver.ask("write_text", text=text)["count"], count, text)
        self.xclip_in("UTF8_STRING", b"theirs")
        count += 1
        counted("their copy")
        self.snapshot(driver)
        driver.ask("restore")
        count += 1
        counted("their copy given back by us")
        self.xclip_in("UTF8_STRING", b"fleeting").kill()
        count += 2
        wait_until(lambda: self.xclip_out("UTF8_STRING") is None, WAIT, "the owner gone")
        counted("a copy, then its owner quitting")
        self.assertEqual(self.snapshot(driver), ({}, []))
        count += 1
        self.assertEqual(driver.ask("write_text", text="dictated")["count"], count)
        driver.ask("restore")  # the empty clipboard back: we give the selection up
        count += 1
        # Another client's read makes the driver run its loop: our own owner notices handled
        # late must not count the same writes again.
        self.assertIsNone(self.xclip_out("UTF8_STRING"))
        counted("the clipboard emptied by us")

    def test_an_owner_that_vanishes_mid_read_costs_only_its_own_targets(self):
        self.own_clipboard({"text/html": b"<i>first</i>", "image/png": IMAGE[:1000], "text/plain": b"last"},
                           vanish_on="image/png")
        driver = self.driver()
        pairs, offered = self.snapshot(driver)
        self.assertEqual(offered, ["text/html", "image/png", "text/plain"])
        self.assertEqual(list(pairs), ["text/html"])
        self.assertEqual(pairs["text/html"]["sha256"], digest(b"<i>first</i>"))

    def test_an_owner_that_dies_in_the_middle_of_an_incr_transfer_leaves_no_truncated_copy(self):
        owner = self.window([PYTHON, ABANDONING_OWNER])
        self.assertEqual(owner.next_line(), "ready")
        driver = self.driver()
        pairs, offered = self.snapshot(driver)
        self.assertEqual(offered, ["text/html", "image/png", "text/plain"])
        self.assertEqual(list(pairs), ["text/html"])
        self.assertEqual(owner.proc.wait(timeout=WAIT), 0)  # it ended after its first chunk, as it may only

    def test_an_image_that_never_ends_is_cut_at_the_reads_bytes_or_time_and_the_owner_stays_readable(self):
        for delay, limits, why in ((0, {"limit_bytes": 1 << 20}, "bytes"),
                                   (0.02, {"limit_bytes": 1 << 30, "limit_ms": 300}, "time")):
            with self.subTest(why):
                owner = self.window([PYTHON, ENDLESS_OWNER, "--chunk-delay", str(delay)])
                self.assertEqual(owner.next_line(), "ready")
                driver = self.driver()
                for _ in range(2):  # a transfer left unfinished does not stand in the way of the next
                    pairs, offered = self.snapshot(driver, **limits)
                    self.assertEqual(offered, ["UTF8_STRING", "image/png"])
                    self.assertEqual(list(pairs), ["UTF8_STRING"])
                    self.assertEqual(self.cut, {"image/png": why})
                driver.stop()
                owner.proc.kill()

    def test_a_gtk_picture_keeps_the_types_within_the_limit_past_those_cut_before_them(self):
        # GTK serves one INCR transfer at a time to a window: the BMPs cut early must not hold up
        # the TIFF after them.
        self.spawn([PYTHON, os.path.join(HERE, "gtk_clipboard_owner.py"), "--image", "3840x2160"],
                   stdout=subprocess.PIPE).stdout.readline()
        png = self.xclip_out("image/png")
        driver = self.driver()
        pairs, offered = self.snapshot(driver, limit_bytes=16 << 20)
        self.assertEqual(offered[:3], ["image/png", "image/jpeg", "image/bmp"])
        self.assertEqual(list(pairs), ["image/png", "image/jpeg", "image/tiff"])
        self.assertEqual(pairs["image/png"]["sha256"], digest(png))
        self.assertEqual(self.cut, {t: "bytes" for t in ("image/bmp", "image/x-bmp", "image/x-MS-bmp")})

    def test_an_empty_clipboard_snapshots_empty_and_restores_to_empty(self):
        driver = self.driver()
        pairs, offered = self.snapshot(driver)
        self.assertEqual((pairs, offered), ({}, []))
        driver.ask("write_text", text="dictated")
        driver.ask("restore")
        self.assertIsNone(self.xclip_out("UTF8_STRING"))

    def test_at_exit_the_content_is_handed_to_a_running_clipboard_manager(self):
        manager = self.window([PYTHON, MANAGER])
        self.assertEqual(manager.next_line(), "ready")
        driver = self.driver()
        driver.ask("write_text", text=TEXT)
        driver.stop()
        self.assertEqual(manager.next_line().split()[0], "saved")
        self.assertEqual(self.xclip_out("UTF8_STRING"), TEXT.encode())
        self.assertEqual(self.xclip_out("x-kde-passwordManagerHint"), b"secret")

    def test_without_a_clipboard_manager_our_content_ends_with_us(self):
        driver = self.driver()
        driver.ask("write_text", text=TEXT)
        driver.stop()
        self.assertIsNone(self.xclip_out("UTF8_STRING"))


if __name__ == "__main__":
    unittest.main()
