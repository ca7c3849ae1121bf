#!/usr/bin/python3
"""A Wayland program, broken or hostile, that holds the clipboard through data control
(zwlr_data_control_manager_v1) with a text and an image whose pipe never closes: the text is written
whole, and the image's pipe is either filled for as long as the reader reads (--endless write) or
left open with nothing in it (--endless silent). Speaks the wire protocol itself. Prints "ready" once
it holds the clipboard, and ends when another program takes it.

    wayland_endless_source.py --endless write|silent
"""
import argparse
import array
import os
import socket
import struct
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland_keyboard import WaylandClient, _string  # noqa: E402

TEXT = "Текст, скопированный рядом с картинкой".encode()
TEXT_TYPE, IMAGE_TYPE = "text/plain;charset=utf-8", "image/png"
CHUNK = b"\x89PNG" + bytes(64 * 1024 - 4)
HELD_OPEN = []  # silent pipes, open until the program ends


def fill_until_closed(fd):
    os.set_blocking(fd, True)  # the reader may have made its pipe non-blocking, for both ends
    try:
        while True:
            os.write(fd, CHUNK)
    except OSError:  # the reader closed its end
        os.close(fd)


class EndlessSource(WaylandClient):
    def __init__(self, env):
        super().__init__(env, "zwlr_data_control_manager_v1")
        self.source = self._new_id()
        self._send(self.manager, 0, struct.pack("=I", self.source))  # create_data_source
        for mime in (TEXT_TYPE, IMAGE_TYPE):
            self._send(self.source, 0, _string(mime))  # offer
        device = self._new_id()
        self._send(self.manager, 1, struct.pack("=II", device, self.seat))  # get_data_device
        self._send(device, 0, struct.pack("=I", self.source))  # set_selection
        list(self._until_sync())

    def serve(self, endless):
        """Answers every read until the compositor says another program holds the clipboard."""
        fds = []
        while True:
            data, ancillary, _, _ = self.sock.recvmsg(65536, socket.CMSG_SPACE(16 * 4))
            if not data:
                return
            for _, _, payload in ancillary:
                fds.extend(array.array("i", payload[:len(payload) - len(payload) % 4]))
            self.buffer += data
            while len(self.buffer) >= 8 and len(self.buffer) >= struct.unpack_from("=I", self.buffer, 4)[0] >> 16:
                obj, size_opcode = struct.unpack_from("=II", self.buffer)
                body, self.buffer = self.buffer[8:size_opcode >> 16], self.buffer[size_opcode >> 16:]
                if obj != self.source:
                    continue
                if size_opcode & 0xFFFF == 1:  # cancelled
                    return
                length = struct.unpack_from("=I", body)[0]
                mime, fd = body[4:4 + length - 1].decode(), fds.pop(0)  # send
                if mime != IMAGE_TYPE:
                    os.write(fd, TEXT)
                    os.close(fd)
                elif endless == "write":
                    threading.Thread(target=fill_until_closed, args=(fd,), daemon=True).start()
                else:
                    HELD_OPEN.append(fd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--endless", choices=("write", "silent"), required=True)
    args = parser.parse_args()
    source = EndlessSource(os.environ)
    print("ready", flush=True)
    source.serve(args.endless)


if __name__ == "__main__":
    main()
