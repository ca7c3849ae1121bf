"""The KWin part of the headless desktop (tools/desktop_session.py): KWin on its virtual backend,
run as the tests' unprivileged user, as is the whole session that has it (see DesktopSession's
``user``): KWin grants its restricted globals (fake input, window management) to a client by the
executable it reads in /proc/PID/exe, which it cannot read for a root process, so the helper and
the programs it types into run as that user too.

KWin lives on the session bus (its KGlobalAccel and its screenshots are there): the bus, which runs
as root, takes that user too (tools/session_buses.py). The programs named in ``kwin_programs`` get
the helper's desktop entry (packaging/dictation-helper.desktop.in) with their own path, written
before KWin starts, since KWin reads the entries once, as at a login. The stock /usr/bin/kwin_wayland
carries file capabilities, which an unprivileged start refuses: a copy without them runs, under a
name that still ends in kwin_wayland.
"""
import os
import shutil
import threading

from session_processes import START_TIMEOUT, SessionError, wait_until

KWIN_DISPLAY = "wayland-k"
KWIN_BINARY = "/usr/bin/kwin_wayland"
KWIN_SIZE = (1280, 800)  # its one virtual output's
KWIN_NAMES = ("org.kde.KWin", "org.kde.KWin.ScreenShot2", "org.kde.kglobalaccel")
DESKTOP_ENTRY_TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging",
                                      "dictation-helper.desktop.in")
USER_VARS = ("XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
             "DBUS_SESSION_BUS_ADDRESS")


def desktop_entry(executable):
    """The helper's desktop entry, as the package installs it, for this executable."""
    with open(DESKTOP_ENTRY_TEMPLATE, encoding="utf-8") as f:
        return f.read().replace("@DICTATION_HELPER_EXEC@", os.path.realpath(executable))


class KwinSession:
    """Mixed into DesktopSession, whose environment, user, state and process records it uses."""

    def _start_kwin(self):
        applications = os.path.join(self.vars["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        for index, program in enumerate(self.kwin_programs):
            with open(os.path.join(applications, f"dictation-{index}.desktop"), "w", encoding="utf-8") as f:
                f.write(desktop_entry(program))
        binary = self.path("bin", "kwin_wayland")
        os.makedirs(os.path.dirname(binary), exist_ok=True)
        shutil.copy(KWIN_BINARY, binary)  # without its file capabilities
        self.give_to_user(self.path("bin"), applications)
        env = ["env", "-i", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"] + [f"{k}={self.vars[k]}" for k in USER_VARS]
        self._run(self.user_argv(env + ["kbuildsycoca5", "--noincremental"]))
        socket = os.path.join(self.runtime_dir, KWIN_DISPLAY)
        proc = self.spawn("kwin", self.user_argv(env + [
            "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1", binary, "--virtual", "--width", str(KWIN_SIZE[0]),
            "--height", str(KWIN_SIZE[1]), "--socket", KWIN_DISPLAY, "--no-lockscreen"]))
        wait_until(lambda: os.path.exists(socket) and all(self._name_owned(n) for n in KWIN_NAMES), START_TIMEOUT,
                   "kwin", alive=self._alive(proc))
        self.vars["WAYLAND_DISPLAY"] = KWIN_DISPLAY
        self.vars["XDG_SESSION_TYPE"] = "wayland"
        self.vars["XDG_CURRENT_DESKTOP"] = "KDE"

    def kwin_screenshot(self, path):
        """Saves KWin's whole workspace as a PNG file; returns it as an RGBA GdkPixbuf."""
        import gi  # only sessions with a bus need gi
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf, Gio, GLib
        bus = Gio.DBusConnection.new_for_address_sync(
            self.vars["DBUS_SESSION_BUS_ADDRESS"], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        read_end, write_end = os.pipe()
        chunks = []
        reader = threading.Thread(target=lambda: chunks.extend(iter(lambda: os.read(read_end, 1 << 20), b"")))
        reader.start()
        fds = Gio.UnixFDList.new()
        fds.append(write_end)  # a copy of it
        os.close(write_end)  # KWin's copy alone stays open, so the image ends with KWin's writing
        try:
            reply, _ = bus.call_with_unix_fd_list_sync(
                "org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({}, 0)), GLib.VariantType("(a{sv})"),
                Gio.DBusCallFlags.NONE, 30000, fds, None)
        finally:
            for fd in fds.steal_fds():
                os.close(fd)
            reader.join(START_TIMEOUT)
            os.close(read_end)
            bus.close_sync(None)
        info = reply.unpack()[0]
        if info.get("type") != "raw" or reader.is_alive():
            raise SessionError(f"KWin's screenshot: {info}")
        width, height, stride = info["width"], info["height"], info["stride"]
        pixels = bytearray(b"".join(chunks))
        # QImage's 32-bit formats are BGRA in memory on little-endian machines; GdkPixbuf takes RGBA.
        pixels[0::4], pixels[2::4] = pixels[2::4], pixels[0::4]
        image = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(bytes(pixels)), GdkPixbuf.Colorspace.RGB, True, 8,
                                                width, height, stride)
        image.savev(path, "png", [], [])
        return image
