#!/usr/bin/python3
"""A GTK3 window on Wayland with one text entry holding some text, its caret at the end. It prints
one JSON line, {"pid": ..., "app_id": ...}, once the entry has the keyboard focus, then runs until
its input ends. GTK gives the compositor the program's name as the window's app id."""
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

window = Gtk.Window(title="Wayland entry")
window.set_default_size(400, 120)
window.connect("destroy", Gtk.main_quit)
entry = Gtk.Entry(text="Привет, Wayland")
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
            print(json.dumps({"pid": os.getpid(), "app_id": GLib.get_prgname()}), flush=True)
        return False
    GLib.idle_add(say)
    return False


entry.connect("focus-in-event", focused)
window.connect("map-event", lambda *_: (entry.grab_focus(), focused()) and False)
GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                  lambda *_: Gtk.main_quit())
window.show_all()
sys.exit(Gtk.main())
