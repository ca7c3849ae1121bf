#!/usr/bin/python3
"""A GTK window that reports every key press it gets, to see which shortcut a paste arrives as.

    gtk_key_recorder.py INSTANCE CLASS [--paste-after MS]

The window carries WM_CLASS (INSTANCE, CLASS), so it can pass for a terminal or any other
program. It prints {"ready": xid} once it has the focus, then one line per key press:
{"keycode": hardware keycode, "control": bool, "shift": bool, "alt": bool}.
With --paste-after it is a slow paste target: MS milliseconds after Control+V it reads the
clipboard's text and prints {"pasted": text}.
"""
import argparse
import json

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402


MODIFIERS = {"Control_L", "Control_R", "Shift_L", "Shift_R", "Alt_L", "Alt_R", "Meta_L", "Meta_R",
             "Super_L", "Super_R", "ISO_Level3_Shift"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("instance")
    parser.add_argument("wm_class")
    parser.add_argument("--paste-after", type=int)
    args = parser.parse_args()
    window = Gtk.Window(title="keys")
    window.set_wmclass(args.instance, args.wm_class)
    window.set_default_size(300, 200)
    window.move(1000, 300)
    window.connect("destroy", Gtk.main_quit)

    def on_key(_widget, event):
        if Gdk.keyval_name(event.keyval) in MODIFIERS:
            return True
        state = event.state
        control = bool(state & Gdk.ModifierType.CONTROL_MASK)
        print(json.dumps({"keycode": event.hardware_keycode, "control": control,
                          "shift": bool(state & Gdk.ModifierType.SHIFT_MASK),
                          "alt": bool(state & Gdk.ModifierType.MOD1_MASK)}), flush=True)
        if args.paste_after is not None and control and Gdk.keyval_to_lower(event.keyval) == Gdk.KEY_v:
            GLib.timeout_add(args.paste_after, paste)
        return True

    def paste():
        clipboard = Gtk.Clipboard.get(Gdk.Atom.intern("CLIPBOARD", False))
        clipboard.request_text(lambda _clipboard, text: print(json.dumps({"pasted": text}), flush=True))
        return False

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
