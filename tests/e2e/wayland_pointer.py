"""A pointer for a wlroots compositor: zwlr_virtual_pointer_v1 over the tests' own connection.

    with WaylandPointer(session.env, (1280, 800)) as pointer:
        pointer.click(x, y)
"""
import struct

from wayland_keyboard import WaylandClient

BTN_LEFT = 0x110


class WaylandPointer(WaylandClient):
    def __init__(self, env, extent):
        super().__init__(env, "zwlr_virtual_pointer_manager_v1")
        self.extent = extent  # the layout's size, against which positions are given
        self.pointer = self._new_id()
        self._send(self.manager, 0, struct.pack("=II", self.seat, self.pointer))  # create_virtual_pointer
        list(self._until_sync())

    def move(self, x, y):
        """Moves to (x, y) in layout pixels; returns once the compositor has handled it."""
        self._move(x, y)
        list(self._until_sync())

    def click(self, x, y):
        """Moves to (x, y) and clicks the left button; returns once the compositor has handled it."""
        self._move(x, y)
        for state in (1, 0):
            self.time += 10
            self._send(self.pointer, 2, struct.pack("=III", self.time, BTN_LEFT, state))  # button
            self._send(self.pointer, 4, b"")
        list(self._until_sync())

    def _move(self, x, y):
        self.time += 10
        self._send(self.pointer, 1, struct.pack("=IIIII", self.time, x, y, *self.extent))  # motion_absolute
        self._send(self.pointer, 4, b"")  # frame
