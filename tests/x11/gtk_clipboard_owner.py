#!/usr/bin/python3
"""A GTK program that owns CLIPBOARD (or another selection) with the given targets, each served
byte for byte from a file (GTK sends large ones through INCR itself), the way a real application
offers a copy.

    gtk_clipboard_owner.py TARGET=FILE ... [--vanish-on TARGET] [--selection PRIMARY]

It prints "ready" once it owns the selection and "lost" when another client takes it; with
--vanish-on it exits at once, without answering, when that target is asked for: an owner that
goes away in the middle of a read.
"""
import argparse
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("targets", nargs="+", help="TARGET=FILE")
    parser.add_argument("--vanish-on")
    parser.add_argument("--selection", default="CLIPBOARD")
    args = parser.parse_args()
    served = {}
    for spec in args.targets:
        target, path = spec.rsplit("=", 1)  # MIME targets may hold "="
        with open(path, "rb") as f:
            served[target] = f.read()

    clipboard = Gdk.Atom.intern(args.selection, False)
    owner = Gtk.Invisible()
    for target in served:
        Gtk.selection_add_target(owner, clipboard, Gdk.Atom.intern(target, False), 0)

    def on_get(_widget, data, _info, _time):
        target = data.get_target().name()
        if target == args.vanish_on:
            os._exit(0)
        if target in served:
            data.set(data.get_target(), 8, served[target])

    def on_clear(*_):
        print("lost", flush=True)
        return False

    owner.connect("selection-get", on_get)
    owner.connect("selection-clear-event", on_clear)
    if not Gtk.selection_owner_set(owner, clipboard, Gdk.CURRENT_TIME):
        sys.exit("could not own " + args.selection)
    print("ready", flush=True)
    Gtk.main()


if __name__ == "__main__":
    main()
