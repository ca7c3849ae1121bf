#!/usr/bin/python3
"""Whole dictations into Chromium, where many users type (and Electron programs are Chromium
inside). Chromium offers every paste to the page's script, field or not, so the read of the
clipboard alone proves nothing there: the text counts as pasted only once it is in the field.

With --force-renderer-accessibility Chromium exposes its page over AT-SPI: the helper sees where
the focus lies in it. Without the flag Chromium 156 exposes nothing but its empty top-level
windows, even with the session's accessibility on (org.a11y.Status IsEnabled, which the session
sets, as the helper's access request does): the X window stands in for the focus there, and the
read alone decides, as for any program without accessibility."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_x11_dictation import Dictation  # noqa: E402
from chromium_page import ChromiumPage  # noqa: E402

TEXT = "Съешь же ещё этих булок 🥐"
EARLIER = {"UTF8_STRING": "что пользователь скопировал".encode()}
PASTED = {"type": "inserted", "ok": True, "app": "Chromium Web Browser"}


def copied(reason):
    return {"type": "inserted", "ok": False, "reason": reason}


class ChromiumDictation(Dictation):
    PARTS = {"x", "dbus", "a11y", "wm", "sound"}
    RENDERER_ACCESSIBILITY = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.page = ChromiumPage(cls.session.env, cls.session.path("chromium"),
                                    cls.RENDERER_ACCESSIBILITY).start()
        except BaseException:
            cls.session.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.page.stop()
        super().tearDownClass()

    def dictate_into(self, target):
        """A dictation with `target` focused in the page and the user's clipboard EARLIER; returns
        the `inserted` event and the page's state once the helper is done."""
        pastes = len(self.page.focus(target)["pastes"])
        self.own_clipboard(EARLIER)
        self.record()
        self.helper.send({"type": "result", "text": TEXT})
        inserted = self.helper.wait_for("inserted")
        self.helper.wait_for_log("вставка")
        state = self.page.state()
        return inserted, state, state["pastes"][pastes:]


class WithThePageExposedTest(ChromiumDictation):
    def test_each_kind_of_target_gets_the_text_or_leaves_it_copied(self):
        no_field = "в фокусе нет поля для текста"
        rows = [
            # target, inserted, the field's text after, the pastes the page saw, the clipboard after
            ("textarea", PASTED, TEXT, ["textarea"], EARLIER),
            ("contenteditable", PASTED, TEXT, ["contenteditable"], EARLIER),
            # Known to take no text: no key goes out, and the text stays copied.
            ("readonly", copied(no_field), "только для чтения", [], {"UTF8_STRING": TEXT.encode()}),
            ("none", copied(no_field), None, [], {"UTF8_STRING": TEXT.encode()}),
            # The page read the paste and kept nothing.
            ("dropping", copied("приложение не приняло текст"), "", ["dropping"], {"UTF8_STRING": TEXT.encode()}),
        ]
        for target, inserted, text, pastes, clipboard in rows:
            with self.subTest(target=target):
                got, state, seen = self.dictate_into(target)
                self.assertEqual(got, inserted)
                if text is not None:
                    self.assertEqual(state[target].strip(), text)
                self.assertEqual(seen, pastes)
                self.assert_clipboard(clipboard)


class WithoutThePageExposedTest(ChromiumDictation):
    RENDERER_ACCESSIBILITY = False

    def test_a_textarea_still_gets_the_text(self):
        got, state, seen = self.dictate_into("textarea")
        self.assertEqual(got, PASTED)
        self.assertEqual(state["textarea"], TEXT)
        self.assert_clipboard(EARLIER)


if __name__ == "__main__":
    unittest.main()
