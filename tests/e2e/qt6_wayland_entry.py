#!/usr/bin/python3
"""A Qt 6 text field as a native Wayland window (QT_QPA_PLATFORM=wayland), the Qt twin of
tests/wayland/gtk_entry.py: it prints {"ready": true} once the field has the keyboard focus, then
{"text": ...} whenever its text changes, and ends when its input does.

    qt6_wayland_entry.py APP_ID
"""
import json
import sys

from PyQt6.QtCore import QSocketNotifier
from PyQt6.QtGui import QGuiApplication
from PyQt6.QtWidgets import QApplication, QLineEdit


def main():
    app = QApplication(sys.argv[:1])
    QGuiApplication.setDesktopFileName(sys.argv[1])  # the Wayland app id
    field = QLineEdit()
    field.setWindowTitle("entry")
    announced = []

    def on_focus(_old, new):
        if new is field and not announced:
            announced.append(True)
            print(json.dumps({"ready": True}), flush=True)

    app.focusChanged.connect(on_focus)
    field.textChanged.connect(lambda text: print(json.dumps({"text": text}, ensure_ascii=False), flush=True))
    ended = QSocketNotifier(sys.stdin.fileno(), QSocketNotifier.Type.Read)
    ended.activated.connect(app.quit)
    field.resize(400, 60)
    field.show()
    field.activateWindow()
    sys.exit(app.exec())


if __name__ == "__main__":
    main()
