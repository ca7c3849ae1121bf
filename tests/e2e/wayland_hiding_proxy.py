"""A Wayland display in front of the compositor's that hides some of its globals from the clients
connecting through it, as a compositor without those protocols would be: the registry's `global`
events naming a hidden interface are dropped; every other byte and file descriptor passes as it is.

    with HidingProxy(session.env, {"zwp_virtual_keyboard_manager_v1"}) as proxy:
        env = dict(session.env, WAYLAND_DISPLAY=proxy.display)
"""
import os
import socket
import struct
import threading

DISPLAY_ID = 1
MAX_FDS = 28  # libwayland's limit per message


class HidingProxy:
    def __init__(self, env, hidden):
        self.hidden = set(hidden)
        self.upstream = os.path.join(env["XDG_RUNTIME_DIR"], env["WAYLAND_DISPLAY"])
        self.display = env["WAYLAND_DISPLAY"] + "-hiding"
        path = os.path.join(env["XDG_RUNTIME_DIR"], self.display)
        if os.path.exists(path):
            os.unlink(path)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen()
        self.path = path
        threading.Thread(target=self._accept, daemon=True).start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self.listener.close()
        os.unlink(self.path)

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return  # closed
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.upstream)
            registries = set()
            threading.Thread(target=self._pump, args=(client, server, self._requests(registries)), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, self._events(registries)), daemon=True).start()

    @staticmethod
    def _pump(source, sink, filtered):
        """Bytes and descriptors from source to sink, the bytes through `filtered` (a generator
        sent each chunk, yielding what to pass on); both ends close when either does."""
        next(filtered)
        try:
            while True:
                data, fds, _, _ = socket.recv_fds(source, 65536, MAX_FDS)
                if not data:
                    break
                passed = filtered.send(data)
                try:
                    if passed or fds:
                        socket.send_fds(sink, [passed], fds)
                finally:
                    for fd in fds:
                        os.close(fd)
        except OSError:
            pass
        finally:
            for end in (source, sink):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    @staticmethod
    def _messages():
        """Splits a stream into whole messages: send chunks, get lists of (object, opcode, message)."""
        buffer = b""
        whole = []
        while True:
            buffer += yield whole
            whole = []
            while len(buffer) >= 8 and len(buffer) >= struct.unpack_from("=I", buffer, 4)[0] >> 16:
                obj, size_opcode = struct.unpack_from("=II", buffer)
                size = size_opcode >> 16
                whole.append((obj, size_opcode & 0xFFFF, buffer[:size]))
                buffer = buffer[size:]

    def _requests(self, registries):
        """The client's requests pass whole; each wl_display.get_registry names a registry."""
        messages = self._messages()
        next(messages)
        passed = b""
        while True:
            data = yield passed
            passed = data
            for obj, opcode, message in messages.send(data):
                if obj == DISPLAY_ID and opcode == 1:
                    registries.add(struct.unpack_from("=I", message, 8)[0])

    def _events(self, registries):
        """The compositor's events, less the globals of hidden interfaces."""
        messages = self._messages()
        next(messages)
        passed = b""
        while True:
            data = yield passed
            passed = b"".join(message for obj, opcode, message in messages.send(data)
                              if not (obj in registries and opcode == 0 and self._interface(message) in self.hidden))

    @staticmethod
    def _interface(message):
        length = struct.unpack_from("=I", message, 12)[0]
        return message[16:16 + length - 1].decode()
