#!/usr/bin/python3
"""An owner of CLIPBOARD, broken or hostile, whose image never ends: it offers UTF8_STRING and
image/png, answers the text whole and sends image/png as an INCR transfer of 64 KiB chunks that
goes on for as long as the reader takes them, to every reader at once. Prints "ready" once it owns
the selection.

    x_endless_owner.py [--chunk-delay SECONDS]
"""
import argparse
import ctypes
import time

from xlib_selection import (PROPERTY_CHANGE_MASK, PROPERTY_DELETE, PROPERTY_NOTIFY, SELECTION_REQUEST, Client,
                            SelectionRequest, x)

TEXT = "Текст, скопированный рядом с картинкой".encode()
CHUNK = b"\x89PNG" + bytes(64 * 1024 - 4)
# A reader that leaves may destroy its window under a chunk on the way: the error is no reason to stop.
IGNORE_ERRORS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chunk-delay", type=float, default=0.0, help="a pause before each chunk")
    args = parser.parse_args()
    x.XSetErrorHandler(IGNORE_ERRORS)
    client = Client()
    clipboard, targets, incr, utf8, png = (client.atom(n) for n in
                                           ("CLIPBOARD", "TARGETS", "INCR", "UTF8_STRING", "image/png"))
    client.own(clipboard)
    print("ready", flush=True)
    transfers = set()  # (requestor, property) of every transfer under way
    while True:
        event = client.next_event()
        if event.type == SELECTION_REQUEST:
            request = SelectionRequest.from_buffer_copy(event.request)
            if request.target == targets:
                client.answer_atoms(request, [targets, utf8, png])
            elif request.target == utf8:
                client.answer(request, utf8, 8, TEXT, len(TEXT))
            elif request.target == png:
                x.XSelectInput(client.dpy, request.requestor, PROPERTY_CHANGE_MASK)
                client.answer_longs(request, incr, [len(CHUNK)])  # a lower bound, as INCR allows
                transfers.add((request.requestor, request.property))
            else:
                client.answer(request, ok=False)
        elif event.type == PROPERTY_NOTIFY:
            notify = event.property
            if (notify.window, notify.atom) in transfers and notify.state == PROPERTY_DELETE:
                time.sleep(args.chunk_delay)
                client.put(notify.window, notify.atom, png, 8, CHUNK, len(CHUNK))


if __name__ == "__main__":
    main()
