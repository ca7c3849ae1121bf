#!/usr/bin/python3
"""A minimal clipboard manager on plain Xlib: it owns CLIPBOARD_MANAGER, and when a program about to
exit converts it to SAVE_TARGETS, it copies every target of CLIPBOARD, answers, and then owns
CLIPBOARD itself with the copies.

Prints "ready" once it is the manager and "saved TARGET ..." after each handover.
"""
from xlib_selection import SELECTION_REQUEST, Client, SelectionRequest

META = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"}


def main():
    client = Client()
    clipboard, manager, save_targets, targets = (
        client.atom(n) for n in ("CLIPBOARD", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "TARGETS"))
    saved = {}
    client.own(manager)
    print("ready", flush=True)
    while True:
        event = client.next_event()
        if event.type != SELECTION_REQUEST:
            continue
        request = SelectionRequest.from_buffer_copy(event.request)
        if request.selection == manager and request.target == save_targets:
            saved.clear()
            offered = client.convert(clipboard, targets)
            for target in offered[2] if offered else []:
                if client.name_of(target) not in META and (copy := client.convert(clipboard, target)):
                    saved[target] = copy
            client.answer(request, client.atom("NULL"), 32)
            client.own(clipboard)
            print("saved " + " ".join(client.name_of(t) for t in saved), flush=True)
        elif request.selection == clipboard and request.target == targets:
            client.answer_atoms(request, [targets, *saved])
        elif request.selection == clipboard and request.target in saved:
            kind, fmt, data = saved[request.target]
            client.answer(request, kind, fmt, data, len(data))
        else:
            client.answer(request, ok=False)


if __name__ == "__main__":
    main()
