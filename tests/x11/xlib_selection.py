"""Plain Xlib through ctypes, for test programs that play a part in the selection protocol the way
old or minimal X clients do: one window, its atoms, selection requests and answers."""
import ctypes
import sys

SELECTION_CLEAR, SELECTION_REQUEST, SELECTION_NOTIFY, PROPERTY_NOTIFY = 29, 30, 31, 28
PROPERTY_DELETE = 1
PROPERTY_CHANGE_MASK = 1 << 22
CURRENT_TIME = 0
ANY_PROPERTY_TYPE = 0

Atom = Window = Time = ctypes.c_ulong


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", Window), ("requestor", Window), ("selection", Atom),
                ("target", Atom), ("property", Atom), ("time", Time)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", Window), ("selection", Atom), ("target", Atom),
                ("property", Atom), ("time", Time)]


class PropertyNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("atom", Atom), ("time", Time),
                ("state", ctypes.c_int)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("request", SelectionRequest), ("notify", SelectionNotify),
                ("property", PropertyNotify), ("pad", ctypes.c_long * 24)]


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
x.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
x.XChangeProperty.argtypes = [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                              ctypes.c_int]
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
                                 ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x.XFree.argtypes = [ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]


class Client:
    """A connection with one unmapped window of its own."""

    def __init__(self):
        self.dpy = x.XOpenDisplay(None)
        if not self.dpy:
            raise SystemExit("cannot open the display")
        self.window = x.XCreateSimpleWindow(self.dpy, x.XDefaultRootWindow(self.dpy), 0, 0, 1, 1, 0, 0, 0)
        self.property = self.atom("SELECTION_COPY")

    def atom(self, name):
        return x.XInternAtom(self.dpy, name.encode(), 0)

    def name_of(self, value):
        pointer = x.XGetAtomName(self.dpy, value)
        text = ctypes.string_at(pointer).decode()
        x.XFree(pointer)
        return text

    def next_event(self):
        event = Event()
        x.XNextEvent(self.dpy, ctypes.byref(event))
        return event

    def own(self, selection):
        x.XSetSelectionOwner(self.dpy, selection, self.window, CURRENT_TIME)
        x.XFlush(self.dpy)

    def take_property(self):
        """Our window's property: (type, format, bytes or, for format 32, a list of numbers)."""
        kind, fmt, count, after, data = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        x.XGetWindowProperty(self.dpy, self.window, self.property, 0, 1 << 24, 1, ANY_PROPERTY_TYPE,
                             ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                             ctypes.byref(data))
        unit = {8: 1, 16: ctypes.sizeof(ctypes.c_short), 32: ctypes.sizeof(ctypes.c_long)}.get(fmt.value, 1)
        raw = ctypes.string_at(data, count.value * unit) if data else b""
        if data:
            x.XFree(data)
        if fmt.value == 32:  # Xlib hands 32-bit items over as longs
            raw = [int.from_bytes(raw[i:i + unit], sys.byteorder) for i in range(0, len(raw), unit)]
        return kind.value, fmt.value, raw

    def convert(self, selection, target):
        """The owner's answer for `target`, read whole (small ones only); None when refused."""
        x.XConvertSelection(self.dpy, selection, target, self.property, self.window, CURRENT_TIME)
        while True:
            event = self.next_event()
            if event.type == SELECTION_NOTIFY and event.notify.target == target:
                return self.take_property() if event.notify.property else None

    def put(self, window, prop, prop_type, fmt, data, count):
        x.XChangeProperty(self.dpy, window, prop, prop_type, fmt, 0, data, count)
        x.XFlush(self.dpy)

    def answer(self, request, prop_type=0, fmt=8, data=b"", count=0, ok=True):
        """Puts the answer on the requestor's property and tells it so; `ok` false refuses."""
        if ok:
            self.put(request.requestor, request.property, prop_type, fmt, data, count)
        reply = Event()
        reply.notify = SelectionNotify(SELECTION_NOTIFY, 0, 1, self.dpy, request.requestor, request.selection,
                                       request.target, request.property if ok else 0, request.time)
        x.XSendEvent(self.dpy, request.requestor, 0, 0, ctypes.byref(reply))
        x.XFlush(self.dpy)

    def answer_longs(self, request, prop_type, values):
        """An answer of format 32, which Xlib takes as longs."""
        array = (ctypes.c_long * len(values))(*values)
        self.answer(request, prop_type, 32, ctypes.cast(array, ctypes.c_char_p), len(values))

    def answer_atoms(self, request, atoms):
        self.answer_longs(request, self.atom("ATOM"), atoms)
