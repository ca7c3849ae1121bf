#!/usr/bin/python3
"""A whole dictation on a headless KWin, the way a user makes it: Alt+Space, which KWin hands to the
helper through the KGlobalAccel it hosts, into a focused Qt 6 and then GTK 3 Wayland field, speech
into the microphone, Alt+Space again, the parent's text. The capsule shows bottom centre in KWin's
screenshot meanwhile; the text lands in the field through KWin's fake input, and the user's
earlier clipboard, set by another program through data control, comes back byte for byte in every
type. The keys go through KWin's fake input as well, which KWin takes as a keyboard's."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland_fixtures import DictationCase  # noqa: E402

BACKENDS = ("хоткеи — KGlobalAccel", "индикатор — Wayland layer shell", "буфер обмена — Wayland data control",
            "вставка — KWin fake input", "окна — KDE window management", "фокус — KDE window management")


class KwinDictationTest(DictationCase):
    parts = {"kwin", "sound", "a11y"}

    def test_the_text_lands_in_qt_and_gtk_fields_and_the_earlier_clipboard_comes_back(self):
        self.dictate_into_each_field(self.started_helper(*BACKENDS))


if __name__ == "__main__":
    unittest.main()
