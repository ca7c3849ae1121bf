"""A plain X client for tests, through libX11 and ctypes: it holds key grabs the way another
program would, and switches the keyboard's active layout group."""
import ctypes

SHIFT, LOCK, CONTROL, MOD1, MOD2, MOD4 = 1, 2, 4, 8, 16, 64
BAD_ACCESS = 10
_GRAB_MODE_ASYNC = 1
_XKB_USE_CORE_KBD = 0x100


class _XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


_xlib = ctypes.CDLL("libX11.so.6")
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XDefaultRootWindow.restype = ctypes.c_ulong
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                           ctypes.c_int, ctypes.c_int]
_xlib.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong]
_xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XkbLockGroup.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]

_errors = []
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(_XErrorEvent))


@_ERROR_HANDLER
def _record_error(_display, event):
    _errors.append(event.contents.error_code)
    return 0


_xlib.XSetErrorHandler(_record_error)


class XClient:
    def __init__(self, display):
        self.dpy = _xlib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = _xlib.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            _xlib.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def grab_key(self, keycode, modifiers):
        """Grabs on the root as a hotkey program would; the X error code, 0 when granted."""
        _errors.clear()
        _xlib.XGrabKey(self.dpy, keycode, modifiers, self.root, 1, _GRAB_MODE_ASYNC, _GRAB_MODE_ASYNC)
        _xlib.XSync(self.dpy, 0)
        return _errors[0] if _errors else 0

    def ungrab_key(self, keycode, modifiers):
        _xlib.XUngrabKey(self.dpy, keycode, modifiers, self.root)
        _xlib.XSync(self.dpy, 0)

    def lock_group(self, group):
        """Makes layout group `group` (0-based) the active one, as a layout switch does."""
        _xlib.XkbLockGroup(self.dpy, _XKB_USE_CORE_KBD, group)
        _xlib.XSync(self.dpy, 0)
