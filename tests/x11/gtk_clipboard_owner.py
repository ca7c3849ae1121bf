#!/usr/bin/python3
"""A GTK program that owns CLIPBOARD (or another selection) with the given targets, each served
byte for byte from a file (GTK sends large ones through INCR itself), the way a real application
offers a copy.

    gtk_clipboard_owner.py TARGET=FILE ... [--vanish-on TARGET] [--selection PRIMARY]
    gtk_clipboard_owner.py --image WIDTHxHEIGHT

It prints "ready" once it owns the selection and "lost" when another client takes it; with
--vanish-on it exits at once, without answering, when that target is asked for: an owner that
goes away in the middle of a read. With --image it holds a picture of that size the way a
screenshot tool leaves one, through GTK's own image targets, each encoded only when asked for (and
says nothing of its loss).
"""
import argparse
import os
import random
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GdkPixbuf, GLib, Gtk  # noqa: E402


def screenshot(width, height):
    """Flat bands of colour, as windows and panels are, and a photo's worth of noise in one corner."""
    stride = width * 3
    bands = [bytes([(x * 7 + band * 40) & 0xFF for x in range(3)]) * width for band in range(12)]
    noise = random.Random(4).randbytes(stride // 4)
    rows = [bands[(y // 90) % len(bands)] if y % 4 else noise + bands[0][len(noise):] for y in range(height)]
    return GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(b"".join(rows)), GdkPixbuf.Colorspace.RGB, False, 8,
                                           width, height, stride)


def hold_image(size):
    width, height = (int(n) for n in size.split("x"))
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    clipboard.set_image(screenshot(width, height))
    print("ready", flush=True)
    Gtk.main()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("targets", nargs="*", help="TARGET=FILE")
    parser.add_argument("--vanish-on")
    parser.add_argument("--image", metavar="WIDTHxHEIGHT")
    parser.add_argument("--selection", default="CLIPBOARD")
    args = parser.parse_args()
    if args.image:
        return hold_image(args.image)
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
