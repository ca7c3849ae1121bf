#!/usr/bin/python3
"""A Qt 6 line edit as a native Wayland window (QT_QPA_PLATFORM=wayland), a paste target that
reports what it holds as gtk_wayland_entry.py does: {"ready": true, "pid": ...} once the field has
the keyboard focus, then {"text": ...} whenever its text changes. It ends with its input.

    qt6_wayland_entry.py [APP_ID]
"""
import json
import os
import sys

from PyQt6.QtCore import QEvent, QObject, QSocketNotifier
from PyQt6.QtWidgets import QApplication, QLineEdit


class FocusReport(QObject):
    """Says ready at the first focus the field gets from the compositor."""

    def __init__(self, field):
        super().__init__(field)
        self.said = False

    def eventFilter(self, watched, event):
        if event.type() == QEvent.Type.FocusIn and not self.said:
            self.said = True
            print(json.dumps({"ready": True, "pid": os.getpid()}), flush=True)
        return False


def main():
    app = QApplication(sys.argv[:1])
    if len(sys.argv) > 1:
        app.setDesktopFileName(sys.argv[1])  # the Wayland app id the compositor shows
    app.setCursorFlashTime(0)  # a still caret, for still screenshots
    field = QLineEdit()
    field.setWindowTitle("Qt entry")
    field.resize(400, 40)
    report = FocusReport(field)
    field.installEventFilter(report)
    field.textChanged.connect(lambda text: print(json.dumps({"text": text}), flush=True))
    ended = QSocketNotifier(sys.stdin.fileno(), QSocketNotifier.Type.Read)
    ended.activated.connect(app.quit)
    field.show()
    sys.exit(app.exec())


if __name__ == "__main__":
    main()
