"""The session bus as a sandbox shows it to a program: xdg-dbus-proxy with --filter, which lets the
program talk only to the names it is given and own only its own. A sandboxed program on GNOME sees
the desktop portal and not mutter's own remote desktop.

    with SandboxBus(session) as bus:
        helper = HelperProcess(dict(env, DBUS_SESSION_BUS_ADDRESS=bus.address), ...)
"""
import os
import shutil
import subprocess
import unittest

from line_process import wait_until

# What the helper reaches on the bus of a sandbox: the portal, the accessibility bus's address, the
# tray's watcher with its own item (named after the process, so under org.kde), and its trigger.
SANDBOX_POLICY = ("--talk=org.freedesktop.portal.*", "--talk=org.a11y.Bus", "--talk=org.kde.StatusNotifierWatcher",
                  "--own=org.kde.*", "--own=org.example.DictationHelper")


class SandboxBus:
    def __init__(self, session):
        if not shutil.which("xdg-dbus-proxy"):
            raise unittest.SkipTest("not installed: xdg-dbus-proxy")
        self.session = session
        self.socket = os.path.join(session.runtime_dir, "sandbox-bus")
        self.address = f"unix:path={self.socket}"
        self.proc = None

    def __enter__(self):
        if os.path.exists(self.socket):
            os.unlink(self.socket)
        argv = ["xdg-dbus-proxy", self.session.env["DBUS_SESSION_BUS_ADDRESS"], self.socket, "--filter",
                *SANDBOX_POLICY]
        self.proc = subprocess.Popen(self.session.user_argv(argv), env=self.session.env)
        wait_until("the sandbox's bus", lambda: os.path.exists(self.socket) or self.proc.poll() is not None)
        if self.proc.poll() is not None:
            raise RuntimeError(f"xdg-dbus-proxy ended with {self.proc.returncode}")
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()
        return False
