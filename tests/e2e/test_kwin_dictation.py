#!/usr/bin/python3
"""A whole dictation on a headless KWin, the way a user makes it: Alt+Space, which KWin hands to the
helper through the KGlobalAccel it hosts, into a focused Qt 6 and then GTK 3 Wayland field, speech
into the microphone, Alt+Space again, the parent's text. The capsule shows bottom centre in KWin's
screenshot meanwhile; the text lands in the field through KWin's fake input, and the user's
earlier clipboard, set by another program through data control, comes back byte for byte in every
type. The focus moved away while recording comes back to the field for the paste; a field closed
meanwhile leaves the text copied. The keys go through KWin's fake input as well, which KWin takes
as a keyboard's."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_process import wait_until  # noqa: E402
from wayland_fixtures import TEXT, DictationCase  # noqa: E402

BACKENDS = ("хоткеи — KGlobalAccel", "индикатор — Wayland layer shell", "буфер обмена — Wayland data control",
            "вставка — KWin fake input", "окна — KDE window management", "фокус — KDE window management")


class KwinDictationTest(DictationCase):
    parts = {"kwin", "sound", "a11y"}

    def test_the_text_lands_in_qt_and_gtk_fields_and_the_earlier_clipboard_comes_back(self):
        self.dictate_into_each_field(self.started_helper(*BACKENDS))

    def test_the_field_gets_the_focus_back_for_the_paste_and_a_closed_one_leaves_the_text_copied(self):
        earlier = {"text/html": "<i>скопировано раньше</i>".encode()}
        rows = (
            # name, while recording, the inserted event, text in the target
            ("focus moved", lambda target, fields: fields.append(self.gtk_field("elsewhere")), {"ok": True}, TEXT),
            ("target closed", lambda target, fields: target.kill(),
             {"ok": False, "reason": "приложение закрыто"}, None),
        )
        helper = self.started_helper(*BACKENDS)
        for name, meanwhile, wanted, landed in rows:
            with self.subTest(name):
                holder = self.hold(earlier)
                fields = [self.gtk_field("target")]
                self.record(helper, lambda: meanwhile(fields[0], fields))
                helper.send({"type": "result", "text": TEXT})
                inserted = helper.wait_for("inserted")
                self.assertEqual({k: v for k, v in inserted.items() if k in wanted}, wanted, inserted)
                if landed is None:
                    wait_until("the text left copied", lambda: self.pasted("text/plain;charset=utf-8") == TEXT.encode())
                else:
                    self.assertEqual(self.field_text(fields[0]), landed)
                    self.assert_clipboard(earlier)  # the dictation is over, and the next may start
                for field in fields[1:]:
                    self.assertTrue(field.lines.empty(), f"{name}: the other field got {field.lines.queue}")
                for field in fields:
                    field.stop()
                holder.stop()


if __name__ == "__main__":
    unittest.main()
