#!/usr/bin/python3
"""A GTK window that reports every key press it gets, to see which shortcut a paste arrives as.

    gtk_key_recorder.py INSTANCE CLASS

The window carries WM_CLASS (INSTANCE, CLASS), so it can pass for a terminal or any other
program. It prints {"ready": xid} once it has the focus, then one line per key press:
{"keycode": hardware keycode, "control": bool, "shift": bool, "alt": bool}.
"""
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, Gtk  # noqa: E402


MODIFIERS = {"Control_L", "Control_R", "Shift_L", "Shift_R", "Alt_L", "Alt_R", "Meta_L", "Meta_R",
             "Super_L", "Super_R", "ISO_Level3_Shift"}


def main():
    instance, wm_class = sys.argv[1], sys.argv[2]
    window = Gtk.Window(title="keys")
    window.set_wmclass(instance, wm_class)
    window.set_default_size(300, 200)
    window.move(1000, 300)
    window.connect("destroy", Gtk.main_quit)

    def on_key(_widget, event):
        if Gdk.keyval_name(event.keyval) in MODIFIERS:
            return True
        state = event.state
        print(json.dumps({"keycode": event.hardware_keycode,
                          "control": bool(state & Gdk.ModifierType.CONTROL_MASK),
                          "shift": bool(state & Gdk.ModifierType.SHIFT_MASK),
                          "alt": bool(state & Gdk.ModifierType.MOD1_MASK)}), flush=True)
        return True

    announced = []

    def on_focus(*_):
        if not announced:
            announced.append(True)
            print(json.dumps({"ready": window.get_window().get_xid()}), flush=True)
        return False

    window.connect("key-press-event", on_key)
    window.connect("focus-in-event", on_focus)
    window.connect("map-event", lambda *_: window.present_with_time(
        GdkX11.x11_get_server_time(window.get_window())))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
