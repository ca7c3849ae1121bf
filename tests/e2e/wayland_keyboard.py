"""A keyboard for a wlroots compositor as a physical one is: zwp_virtual_keyboard_v1 with the
keymap xkbcommon compiles by default (pc105, us) and keys sent as the kernel's key numbers, so
that a binding by key code (bindcode) sees the positions a real keyboard reports. wtype, by
contrast, makes up a keymap of its own with key codes counted from 1, and presses no real position.

Speaks the Wayland wire protocol itself, over $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY:

    with WaylandKeyboard(session.env) as keyboard:
        keyboard.press([KEY_LEFTALT, KEY_SPACE])
"""
import array
import ctypes
import os
import socket
import struct

KEY_LEFTALT, KEY_SPACE, KEY_LEFTSHIFT = 56, 57, 42
# The modifiers of xkbcommon's default keymap, by the bit each takes in its state.
MODIFIER_BITS = {KEY_LEFTSHIFT: 1 << 0, KEY_LEFTALT: 1 << 3}
KEYMAP_FORMAT_XKB_V1 = 1
DISPLAY_ID = 1


def default_keymap():
    xkb = ctypes.CDLL("libxkbcommon.so.0")
    xkb.xkb_context_new.restype = ctypes.c_void_p
    xkb.xkb_keymap_new_from_names.restype = ctypes.c_void_p
    xkb.xkb_keymap_new_from_names.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
    xkb.xkb_keymap_get_as_string.restype = ctypes.c_void_p
    xkb.xkb_keymap_get_as_string.argtypes = [ctypes.c_void_p, ctypes.c_int]
    context = xkb.xkb_context_new(0)
    keymap = xkb.xkb_keymap_new_from_names(context, None, 0)
    text = xkb.xkb_keymap_get_as_string(keymap, KEYMAP_FORMAT_XKB_V1)
    try:
        return ctypes.string_at(text) + b"\0"
    finally:
        ctypes.CDLL(None).free(ctypes.c_void_p(text))
        xkb.xkb_keymap_unref(ctypes.c_void_p(keymap))
        xkb.xkb_context_unref(ctypes.c_void_p(context))


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)


class WaylandClient:
    """A connection of the tests' own that binds the seat and one manager global."""

    def __init__(self, env, manager):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(os.path.join(env["XDG_RUNTIME_DIR"], env["WAYLAND_DISPLAY"]))
        self.next_id = 2
        self.buffer = b""
        self.time = 0
        registry = self._new_id()
        self._send(DISPLAY_ID, 1, struct.pack("=I", registry))  # wl_display.get_registry
        globals_ = {}
        for obj, opcode, body in self._until_sync():
            if obj == registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("=II", body)
                interface = body[8:8 + length - 1].decode()
                version = struct.unpack_from("=I", body, 8 + length + (-length % 4))[0]
                globals_[interface] = (name, version)
        missing = {"wl_seat", manager} - set(globals_)
        if missing:
            raise RuntimeError(f"the compositor lacks {sorted(missing)}")
        self.seat = self._bind(registry, "wl_seat", globals_["wl_seat"][0], 1)
        self.manager = self._bind(registry, manager, globals_[manager][0], 1)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self.sock.close()

    # -- the wire
    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _bind(self, registry, interface, name, version):
        new = self._new_id()
        self._send(registry, 0, struct.pack("=I", name) + _string(interface) + struct.pack("=II", version, new))
        return new

    def _send(self, obj, opcode, body, fd=None):
        message = struct.pack("=II", obj, (8 + len(body)) << 16 | opcode) + body
        ancillary = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", [fd]))] if fd is not None else []
        self.sock.sendmsg([message], ancillary)

    def _until_sync(self):
        """The events up to the answer of a wl_display.sync sent now; raises on a protocol error."""
        callback = self._new_id()
        self._send(DISPLAY_ID, 0, struct.pack("=I", callback))
        while True:
            while len(self.buffer) < 8 or len(self.buffer) < (struct.unpack_from("=I", self.buffer, 4)[0] >> 16):
                data = self.sock.recv(65536)
                if not data:
                    raise EOFError("the compositor closed the connection")
                self.buffer += data
            obj, size_opcode = struct.unpack_from("=II", self.buffer)
            size, opcode = size_opcode >> 16, size_opcode & 0xFFFF
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            if obj == DISPLAY_ID and opcode == 0:  # wl_display.error
                raise RuntimeError(f"Wayland protocol error: {body[12:].rstrip(bytes(1)).decode(errors='replace')}")
            if obj == callback:
                return
            yield obj, opcode, body


class WaylandKeyboard(WaylandClient):
    def __init__(self, env):
        super().__init__(env, "zwp_virtual_keyboard_manager_v1")
        self.held = 0  # the modifiers of the keys held down
        self.keyboard = self._new_id()
        self._send(self.manager, 0, struct.pack("=II", self.seat, self.keyboard))  # create_virtual_keyboard
        keymap = default_keymap()
        fd = os.memfd_create("keymap")
        try:
            os.write(fd, keymap)
            self._send(self.keyboard, 0, struct.pack("=II", KEYMAP_FORMAT_XKB_V1, len(keymap)), fd=fd)
        finally:
            os.close(fd)
        list(self._until_sync())

    def press(self, keys):
        """Presses the keys in order and releases them in reverse, as a hand on a keyboard does; returns
        once the compositor has handled every key."""
        self.hold(keys)
        self.release(keys)

    def hold(self, keys):
        """Presses the keys in order and keeps them down; returns once the compositor has them."""
        for key in keys:
            self._key(key, 1)
            self.held |= MODIFIER_BITS.get(key, 0)
            self._modifiers(self.held)
        list(self._until_sync())

    def release(self, keys):
        """Lets go of held keys in reverse order; returns once the compositor has handled them."""
        for key in reversed(keys):
            self._key(key, 0)
            self.held &= ~MODIFIER_BITS.get(key, 0)
            self._modifiers(self.held)
        list(self._until_sync())

    def _key(self, key, state):
        self.time += 10
        self._send(self.keyboard, 1, struct.pack("=III", self.time, key, state))

    def _modifiers(self, depressed):
        self._send(self.keyboard, 2, struct.pack("=IIII", depressed, 0, 0, 0))
