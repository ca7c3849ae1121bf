#!/usr/bin/python3
"""A GTK 3 text entry as a native Wayland window (run it with GDK_BACKEND=wayland), a paste target
that reports what it holds: {"ready": true, "pid": ..., "app_id": ...} once the entry has the keyboard focus, its
caret at the end of its text, then {"text": ...} whenever its text changes. It ends with its input.

    gtk_wayland_entry.py [APP_ID [TEXT]]
"""
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    if len(sys.argv) > 1:
        GLib.set_prgname(sys.argv[1])  # the Wayland app id the compositor shows
    Gtk.Settings.get_default().props.gtk_cursor_blink = False  # a still caret, for still screenshots
    window = Gtk.Window(title="Wayland entry")
    window.set_default_size(400, 120)
    window.connect("destroy", Gtk.main_quit)
    entry = Gtk.Entry(text=sys.argv[2] if len(sys.argv) > 2 else "")
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, margin=20)
    box.pack_start(entry, False, False, 0)
    window.add(box)
    said = []

    def focused(*_):
        # has_focus() turns true only after the focus handlers have run.
        def say():
            if not said and entry.has_focus():
                said.append(True)
                entry.set_position(-1)
                print(json.dumps({"ready": True, "pid": os.getpid(), "app_id": GLib.get_prgname()}), flush=True)
            return False
        GLib.idle_add(say)
        return False

    entry.connect("focus-in-event", focused)
    entry.connect("changed", lambda *_: print(json.dumps({"text": entry.get_text()}), flush=True))
    window.connect("map-event", lambda *_: (entry.grab_focus(), focused()) and False)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      lambda *_: Gtk.main_quit())
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
