#!/usr/bin/python3
"""A minimal clipboard manager on plain Xlib (through ctypes): it owns CLIPBOARD_MANAGER, and when
a program about to exit converts it to SAVE_TARGETS, it copies every target of CLIPBOARD, answers,
and then owns CLIPBOARD itself with the copies.

Prints "ready" once it is the manager and "saved TARGET ..." after each handover.
"""
import ctypes
import sys

SELECTION_CLEAR, SELECTION_REQUEST, SELECTION_NOTIFY = 29, 30, 31
CURRENT_TIME = 0
ANY_PROPERTY_TYPE = 0
META = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"}

Atom = Window = Time = ctypes.c_ulong


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", Window), ("requestor", Window), ("selection", Atom),
                ("target", Atom), ("property", Atom), ("time", Time)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", Window), ("selection", Atom), ("target", Atom),
                ("property", Atom), ("time", Time)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("request", SelectionRequest), ("notify", SelectionNotify),
                ("pad", ctypes.c_long * 24)]


x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = Window
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = Window
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x.XInternAtom.restype = Atom
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetAtomName.restype = ctypes.c_void_p
x.XGetAtomName.argtypes = [ctypes.c_void_p, Atom]
x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, Atom, Window, Time]
x.XConvertSelection.argtypes = [ctypes.c_void_p, Atom, Atom, Atom, Window, Time]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XChangeProperty.argtypes = [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                              ctypes.c_int]
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
                                 ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x.XFree.argtypes = [ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]

dpy = x.XOpenDisplay(None)
window = x.XCreateSimpleWindow(dpy, x.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)


def atom(name):
    return x.XInternAtom(dpy, name.encode(), 0)


def name_of(value):
    pointer = x.XGetAtomName(dpy, value)
    text = ctypes.string_at(pointer).decode()
    x.XFree(pointer)
    return text


CLIPBOARD, MANAGER, SAVE_TARGETS, TARGETS, ATOM, PROPERTY = (
    atom(n) for n in ("CLIPBOARD", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "TARGETS", "ATOM", "MANAGER_COPY"))


def take_property():
    kind, fmt, count, after, data = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    x.XGetWindowProperty(dpy, window, PROPERTY, 0, 1 << 24, 1, ANY_PROPERTY_TYPE, ctypes.byref(kind),
                         ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
    unit = {8: 1, 16: ctypes.sizeof(ctypes.c_short), 32: ctypes.sizeof(ctypes.c_long)}.get(fmt.value, 1)
    raw = ctypes.string_at(data, count.value * unit) if data else b""
    if data:
        x.XFree(data)
    if fmt.value == 32:  # Xlib hands 32-bit items over as longs
        raw = [int.from_bytes(raw[i:i + unit], sys.byteorder) for i in range(0, len(raw), unit)]
    return kind.value, fmt.value, raw


def convert(target):
    x.XConvertSelection(dpy, CLIPBOARD, target, PROPERTY, window, CURRENT_TIME)
    event = Event()
    while True:
        x.XNextEvent(dpy, ctypes.byref(event))
        if event.type == SELECTION_NOTIFY and event.notify.target == target:
            return take_property() if event.notify.property else None


def answer(request, prop_type=0, fmt=8, data=b"", count=0, ok=True):
    if ok:
        x.XChangeProperty(dpy, request.requestor, request.property, prop_type, fmt, 0, data, count)
    reply = Event()
    reply.notify = SelectionNotify(SELECTION_NOTIFY, 0, 1, dpy, request.requestor, request.selection, request.target,
                                   request.property if ok else 0, request.time)
    x.XSendEvent(dpy, request.requestor, 0, 0, ctypes.byref(reply))
    x.XFlush(dpy)


saved = {}
x.XSetSelectionOwner(dpy, MANAGER, window, CURRENT_TIME)
x.XFlush(dpy)
print("ready", flush=True)
event = Event()
while True:
    x.XNextEvent(dpy, ctypes.byref(event))
    if event.type != SELECTION_REQUEST:
        continue
    request = SelectionRequest.from_buffer_copy(event.request)
    if request.selection == MANAGER and request.target == SAVE_TARGETS:
        saved.clear()
        offered = convert(TARGETS)
        for target in offered[2] if offered else []:
            if name_of(target) not in META and (copy := convert(target)):
                saved[target] = copy
        answer(request, atom("NULL"), 32)
        x.XSetSelectionOwner(dpy, CLIPBOARD, window, CURRENT_TIME)
        print("saved " + " ".join(name_of(t) for t in saved), flush=True)
    elif request.selection == CLIPBOARD and request.target == TARGETS:
        atoms = (ctypes.c_long * (len(saved) + 1))(TARGETS, *saved)
        answer(request, ATOM, 32, ctypes.cast(atoms, ctypes.c_char_p), len(saved) + 1)
    elif request.selection == CLIPBOARD and request.target in saved:
        kind, fmt, data = saved[request.target]
        answer(request, kind, fmt, data, len(data))
    else:
        answer(request, ok=False)
