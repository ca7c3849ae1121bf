"""The tray hosts of the headless desktop (tools/desktop_session.py): trayer, an XEmbed system tray,
and a StatusNotifierWatcher that is also a host (tools/status_notifier_watcher.py), so that tray
icons become StatusNotifierItems whose menus can be read over D-Bus."""
import os
import subprocess

from session_config import selection_owner
from session_processes import PYTHON, START_TIMEOUT, SessionError, first_line, wait_until

SNI_WATCHER_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "status_notifier_watcher.py")


class TraySession:
    """Mixed into DesktopSession, whose environment and process records it uses."""

    def _start_tray(self):
        proc = self.spawn("trayer", ["trayer", "--edge", "top", "--align", "right",
                                     "--widthtype", "request", "--height", "28",
                                     "--SetDockType", "true", "--SetPartialStrut", "true"])
        display = self.vars["DISPLAY"]
        wait_until(lambda: selection_owner(display, "_NET_SYSTEM_TRAY_S0"), START_TIMEOUT,
                   "trayer", alive=self._alive(proc))

    def _start_sni(self):
        proc = self.spawn("status-notifier-watcher", [PYTHON, SNI_WATCHER_SCRIPT], stdout=subprocess.PIPE)
        if first_line(proc) != "ready":
            raise SessionError("the StatusNotifierWatcher did not start")
