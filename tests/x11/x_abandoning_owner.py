#!/usr/bin/python3
"""An owner of CLIPBOARD that dies in the middle of an INCR transfer: it offers text/html,
image/png and text/plain, answers text/html whole, starts sending image/png in INCR chunks and
exits right after the first one. Prints "ready" once it owns the selection."""
import os

from xlib_selection import (PROPERTY_CHANGE_MASK, PROPERTY_DELETE, PROPERTY_NOTIFY, SELECTION_REQUEST, Client,
                            SelectionRequest, x)

HTML = b"<i>first</i>"
CHUNK = b"\x89PNG" + bytes(64 * 1024)


def main():
    client = Client()
    clipboard, targets, incr = (client.atom(n) for n in ("CLIPBOARD", "TARGETS", "INCR"))
    html, png, plain = (client.atom(n) for n in ("text/html", "image/png", "text/plain"))
    client.own(clipboard)
    print("ready", flush=True)
    transfer = None
    while True:
        event = client.next_event()
        if event.type == SELECTION_REQUEST:
            request = SelectionRequest.from_buffer_copy(event.request)
            if request.target == targets:
                client.answer_atoms(request, [targets, html, png, plain])
            elif request.target == html:
                client.answer(request, html, 8, HTML, len(HTML))
            elif request.target == png:
                x.XSelectInput(client.dpy, request.requestor, PROPERTY_CHANGE_MASK)
                client.answer_longs(request, incr, [10 * 1024 * 1024])  # the announced size
                transfer = request
            else:
                client.answer(request, ok=False)
        elif event.type == PROPERTY_NOTIFY and transfer is not None:
            notify = event.property
            if notify.window == transfer.requestor and notify.atom == transfer.property and \
                    notify.state == PROPERTY_DELETE:
                client.put(transfer.requestor, transfer.property, png, 8, CHUNK, len(CHUNK))
                os._exit(0)


if __name__ == "__main__":
    main()
