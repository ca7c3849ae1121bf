"""The text field of the headless desktop (tools/desktop_session.py): a GTK3 entry or text view
(tools/gtk_text_field.py) to paste into, which publishes its state to DIR/field.json and takes
commands from the fifo DIR/field.cmd."""
import json
import os

from session_processes import PYTHON, START_TIMEOUT, wait_until

FIELD_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_text_field.py")


class FieldSession:
    """Mixed into DesktopSession, whose directory, options and process records it uses."""

    def _start_field(self):
        for name in ("field.json", "field.cmd"):
            if os.path.lexists(self.path(name)):
                os.unlink(self.path(name))
        os.mkfifo(self.path("field.cmd"), 0o600)
        proc = self.spawn("gtk-text-field", [PYTHON, FIELD_SCRIPT, "--kind", self.field_kind,
                                             "--state", self.path("field.json"),
                                             "--commands", self.path("field.cmd")])
        self.wait_field(lambda f: f.get("ready"), alive=self._alive(proc))

    def field_state(self):
        """The field's last published state: text, focused, xid, pid, kind (see the fixture)."""
        try:
            with open(self.path("field.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def wait_field(self, predicate, timeout=START_TIMEOUT, alive=None):
        return wait_until(lambda: (lambda s: s if s and predicate(s) else None)(self.field_state()),
                          timeout, "text field", alive=alive)

    def field_command(self, command, **args):
        """Sends a command to the field: focus, set (text=...), clear, quit."""
        fd = os.open(self.path("field.cmd"), os.O_WRONLY | os.O_NONBLOCK)
        try:
            os.write(fd, (json.dumps(dict(args, cmd=command)) + "\n").encode())
        finally:
            os.close(fd)
