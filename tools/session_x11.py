"""The X11 parts of the headless desktop (tools/desktop_session.py): Xvfb on a free display, openbox,
xcompmgr and KDE's shortcut daemon kglobalaccel5 on its X11 backend, as on a Plasma X11 session."""
import os
import shlex
import subprocess

from session_buses import bus_has_owner, connect_bus
from session_config import STOCK_OPENBOX_RC, free_display_numbers, openbox_config_without_alt_space, selection_owner
from session_processes import START_TIMEOUT, SessionError, wait_until


class X11Session:
    """Mixed into DesktopSession, whose options, environment and process records it uses."""

    def _start_x(self):
        width = 3840 if self.two_monitors else 1920
        for attempt, n in enumerate(free_display_numbers()):
            display = f":{n}"
            argv = ["Xvfb", display, "-screen", "0", f"{width}x1080x24", "-dpi", "96",
                    "+extension", "RANDR", "-nolisten", "tcp", "-noreset"]
            if not self.xtest:
                argv += ["-extension", "XTEST"]
            proc = self.spawn("xvfb", argv)
            try:
                wait_until(lambda: subprocess.run(["xdpyinfo", "-display", display],
                                                  stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.DEVNULL).returncode == 0,
                           START_TIMEOUT, "Xvfb", alive=self._alive(proc))
                break
            except SessionError:
                if proc.poll() is None or attempt >= 20:
                    raise
                self.pids.pop()  # lost a race for this display number: take the next
        self.vars["DISPLAY"] = display
        self.vars["XDG_SESSION_TYPE"] = "x11"
        self.vars["QT_QPA_PLATFORM"] = "xcb"
        self.vars["GDK_BACKEND"] = "x11"
        if self.two_monitors:
            for monitor in (["*LEFT", "1920/508x1080/286+0+0", "screen"],
                            ["RIGHT", "1920/508x1080/286+1920+0", "none"]):
                self._run(["xrandr", "--display", display, "--setmonitor"] + monitor)
        if self.scale != 1:
            subprocess.run(["xrdb", "-display", display, "-merge"], input=f"Xft.dpi: {round(96 * self.scale)}\n",
                           text=True, env=self.env, check=True, timeout=30)
            self.vars["GDK_SCALE"] = str(self.scale)
            self.vars["GDK_DPI_SCALE"] = str(1 / self.scale)

    def _start_wm(self):
        config = STOCK_OPENBOX_RC if self.stock_wm else \
            openbox_config_without_alt_space(self.path("openbox-rc.xml"))
        # Openbox runs the startup command once it has grabbed its keybinds; the EWMH check
        # window comes earlier, too early for a test that relies on a held combination.
        started = self.path("openbox-started")
        if os.path.exists(started):
            os.unlink(started)
        proc = self.spawn("openbox", ["openbox", "--sm-disable", "--config-file", config,
                                      "--startup", f"touch {shlex.quote(started)}"])
        wait_until(lambda: os.path.exists(started), START_TIMEOUT, "openbox", alive=self._alive(proc))

    def _start_kglobalaccel(self):
        # Its shortcuts file goes to the session's XDG_CONFIG_HOME.
        proc = self.spawn("kglobalaccel", ["kglobalaccel5"])
        bus = connect_bus(self.vars["DBUS_SESSION_BUS_ADDRESS"])
        wait_until(lambda: bus_has_owner(bus, "org.kde.kglobalaccel"), START_TIMEOUT, "kglobalaccel5",
                   alive=self._alive(proc))
        bus.close_sync(None)

    def _start_compositor(self):
        proc = self.spawn("xcompmgr", ["xcompmgr"])
        display = self.vars["DISPLAY"]
        wait_until(lambda: selection_owner(display, "_NET_WM_CM_S0"), START_TIMEOUT, "xcompmgr",
                   alive=self._alive(proc))
