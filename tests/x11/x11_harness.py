"""What the X11 layer's end-to-end tests share: a headless session, the x11-driver speaking JSON
lines in it, and real X clients (xclip, the GTK owner) to read and write the clipboard."""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from desktop_session import DesktopSession, wait_until  # noqa: E402
import line_process  # noqa: E402
from line_process import LineProcess  # noqa: E402

DRIVER = os.environ.get("X11_DRIVER", "")
OWNER = os.path.join(HERE, "gtk_clipboard_owner.py")
PYTHON = "/usr/bin/python3"
WAIT = 30.0


class Driver(line_process.Driver):
    def __init__(self, env):
        super().__init__([DRIVER], env)


def stop_window(process):
    """A GTK fixture does not end with its input; it is killed."""
    if process.proc.poll() is None:
        process.proc.kill()
    process.stop()


class SessionTest(unittest.TestCase):
    """One headless desktop per test class; processes started by a test are stopped after it."""
    PARTS = {"x", "dbus", "a11y", "wm", "field"}
    SESSION_ARGS = {}

    @classmethod
    def setUpClass(cls):
        if not DRIVER:
            raise unittest.SkipTest("X11_DRIVER is not set")
        cls.session = DesktopSession(parts=cls.PARTS, **cls.SESSION_ARGS)
        cls.session.start()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.env = dict(self.session.env)
        self.started = []

    def tearDown(self):
        for process in reversed(self.started):
            if isinstance(process, Driver):
                process.stop()
            elif isinstance(process, LineProcess):
                stop_window(process)
            else:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                if process.stdout:
                    process.stdout.close()

    def driver(self, env=None):
        driver = Driver(env or self.env)
        self.started.append(driver)
        return driver

    def window(self, argv, env=None):
        """A GTK fixture that speaks in lines, killed after the test."""
        process = LineProcess(argv, env or self.env)
        self.started.append(process)
        return process

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, **dict({"env": self.env}, **kwargs))
        self.started.append(process)
        return process

    def start_xterm(self, name):
        """An xterm with the focus whose program writes every byte typed or pasted into it to the
        file `name` in the session at once; returns that file's path."""
        path = self.session.path(name)
        if os.path.exists(path):
            os.unlink(path)
        self.spawn(["xterm", "-u8", "-title", name, "-e", "sh", "-c", f"stty -icanon -echo; exec cat > {path}"],
                   env=dict(self.env, LC_ALL="C.UTF-8"))

        def focused():
            active = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=self.env,
                                    capture_output=True, text=True)
            return active.stdout.strip() == name and os.path.exists(path)
        wait_until(focused, WAIT, "xterm running with the focus")
        return path

    def own_clipboard(self, targets, vanish_on=None, selection="CLIPBOARD"):
        """A GTK owner of CLIPBOARD (or `selection`) serving {target: bytes}; returns it once it owns."""
        paths = []
        for index, (target, data) in enumerate(targets.items()):
            path = os.path.join(self.session.runtime_dir, f"owned-{index}")
            with open(path, "wb") as f:
                f.write(data)
            paths.append(f"{target}={path}")
        argv = [PYTHON, OWNER, *paths, "--selection", selection] + (["--vanish-on", vanish_on] if vanish_on else [])
        owner = self.spawn(argv, stdout=subprocess.PIPE, text=True)
        self.assertEqual(owner.stdout.readline().strip(), "ready")
        return owner

    def xclip_out(self, target, selection="clipboard"):
        """The clipboard's (or another selection's) bytes for `target` as xclip reads them; None
        when it cannot."""
        result = subprocess.run(["xclip", "-o", "-selection", selection, "-t", target], env=self.env,
                                capture_output=True, timeout=WAIT)
        return result.stdout if result.returncode == 0 else None

    def xclip_in(self, target, data, selection="clipboard"):
        """xclip takes the clipboard (or another selection) with one target; it serves it until
        another owner comes."""
        process = self.spawn(["xclip", "-i", "-selection", selection, "-t", target, "-quiet"],
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        process.stdin.write(data)
        process.stdin.close()
        wait_until(lambda: self.xclip_out(target, selection) == data, WAIT, f"xclip owning {selection}")
        return process
