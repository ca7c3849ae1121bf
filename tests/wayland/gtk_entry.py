#!/usr/bin/python3
"""A GTK 3 text field as a native Wayland window, run under GDK_BACKEND=wayland, that reports what
it holds: {"ready": true} once the field has the keyboard focus, then {"text": ...} whenever its
text changes, as a paste target for the virtual keyboard. It ends when its input does.

    gtk_entry.py APP_ID
"""
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    GLib.set_prgname(sys.argv[1])  # the Wayland app id sway shows
    window = Gtk.Window(title="entry")
    window.connect("destroy", Gtk.main_quit)
    entry = Gtk.Entry()
    window.add(entry)
    announced = []

    def on_focus(*_):
        if not announced:
            announced.append(True)
            print(json.dumps({"ready": True}), flush=True)
        return False

    entry.connect("focus-in-event", on_focus)
    entry.connect("changed", lambda *_: print(json.dumps({"text": entry.get_text()}), flush=True))
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, lambda *_: Gtk.main_quit())
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
