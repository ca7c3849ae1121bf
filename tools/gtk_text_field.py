#!/usr/bin/python3
"""A GTK3 window with one text field, the paste target of end-to-end tests.

It publishes its state as JSON to --state (replaced atomically on every change):
  {"ready": true, "pid": ..., "xid": ..., "kind": "entry"|"textview", "title": ...,
   "text": ..., "focused": bool}
and takes JSON commands, one per line, from the FIFO --commands:
  {"cmd": "focus"}   present the window and focus the field
  {"cmd": "set", "text": "..."}   {"cmd": "clear"}   {"cmd": "quit"}
The field is an ordinary accessible GTK widget, so tests may also read it through AT-SPI.
"""

import argparse
import json
import os

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, GLib, Gtk  # noqa: E402,F401  (GdkX11 gives get_xid)


class TextField:
    def __init__(self, kind, title, state_path):
        self.kind = kind
        self.title = title
        self.state_path = state_path
        self.window = Gtk.Window(title=title)
        self.window.set_default_size(640, 240)
        self.window.move(200, 200)
        self.window.connect("destroy", Gtk.main_quit)
        if kind == "entry":
            self.widget = Gtk.Entry()
            self.widget.connect("changed", lambda *_: self.publish())
        else:
            self.widget = Gtk.TextView()
            self.widget.get_buffer().connect("changed", lambda *_: self.publish())
        self.widget.connect("focus-in-event", self.publish_soon)
        self.widget.connect("focus-out-event", self.publish_soon)
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, margin=20)
        box.pack_start(self.widget, self.kind == "textview", True, 0)
        self.window.add(box)
        self.window.connect("map-event", lambda *_: self.on_mapped())
        self.ready = False

    def on_mapped(self):
        self.focus()
        self.ready = True
        self.publish()
        return False

    def text(self):
        if self.kind == "entry":
            return self.widget.get_text()
        buffer = self.widget.get_buffer()
        return buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)

    def set_text(self, text):
        if self.kind == "entry":
            self.widget.set_text(text)
        else:
            self.widget.get_buffer().set_text(text)

    def focus(self):
        self.window.present_with_time(GdkX11.x11_get_server_time(self.window.get_window()))
        self.widget.grab_focus()

    def publish_soon(self, *_):
        # has_focus() changes only after the focus event handlers have run.
        GLib.idle_add(self.publish)
        return False

    def publish(self):
        if not self.ready:
            return False
        state = {"ready": True, "pid": os.getpid(), "kind": self.kind, "title": self.title,
                 "xid": self.window.get_window().get_xid(), "text": self.text(),
                 "focused": self.widget.has_focus() and self.window.is_active()}
        temp = self.state_path + ".tmp"
        with open(temp, "w") as f:
            json.dump(state, f, ensure_ascii=False)
        os.replace(temp, self.state_path)
        return False

    def command(self, line):
        try:
            message = json.loads(line)
        except ValueError:
            return
        cmd = message.get("cmd")
        if cmd == "focus":
            self.focus()
        elif cmd == "set":
            self.set_text(message.get("text", ""))
        elif cmd == "clear":
            self.set_text("")
        elif cmd == "quit":
            Gtk.main_quit()


def watch_commands(field, path):
    # Opened read-write so the FIFO never reports end of file when a writer closes it.
    fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
    pending = bytearray()

    def on_input(*_):
        try:
            pending.extend(os.read(fd, 65536))
        except BlockingIOError:
            return True
        while b"\n" in pending:
            line, _, rest = bytes(pending).partition(b"\n")
            pending[:] = rest
            field.command(line.decode("utf-8", "replace"))
        return True

    GLib.io_add_watch(fd, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN, on_input)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kind", choices=("entry", "textview"), default="entry")
    parser.add_argument("--title", default="Text field")
    parser.add_argument("--state", required=True)
    parser.add_argument("--commands")
    args = parser.parse_args()
    field = TextField(args.kind, args.title, args.state)
    if args.commands:
        watch_commands(field, args.commands)
    # Focus changes of the window (not only of the widget) change "focused".
    field.window.connect("notify::is-active", lambda *_: field.publish())
    field.window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
