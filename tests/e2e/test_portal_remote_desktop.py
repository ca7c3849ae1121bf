#!/usr/bin/python3
"""Dictations on a headless mutter from inside a sandbox, whose bus (xdg-dbus-proxy) hides mutter's
own remote desktop: the helper types and reaches the clipboard through the desktop portal's
RemoteDesktop and Clipboard (the tests' portal, which hands them on to mutter as GNOME's portal
does). Before the user's consent the helper starts no session, as a dialog would take the paste's
focus, and says what to do; the parent's request for access brings the portal's dialog, after
which the text lands in a GTK field and the earlier clipboard comes back. The restore token the
portal gives is kept privately, so a second start needs no dialog; a refusal keeps the access
needed."""
import os
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dbus_proxy import SandboxBus  # noqa: E402
from fake_portal import FakePortal  # noqa: E402
from fake_remote_desktop import RemoteDesktopControl  # noqa: E402
from line_process import wait_until  # noqa: E402
from wayland_fixtures import EARLIER, TEXT, DictationCase  # noqa: E402

PORTAL = "портал RemoteDesktop"
BACKENDS = tuple(f"{service} — {PORTAL}" for service in ("доступ к вводу", "буфер обмена", "вставка"))
CONSENT = {"backend": PORTAL, "works": False, "needs": "consent",
           "message": "Разрешите помощнику управлять вводом: GNOME спросит об этом один раз."}
STARTED = "портал RemoteDesktop: сеанс запущен"
REFUSED = "портал RemoteDesktop: сеанс не запущен: пользователь не разрешил управление вводом (ответ 1)"


class PortalRemoteDesktopTest(DictationCase):
    parts = {"mutter", "sound", "a11y"}

    def setUp(self):
        super().setUp()
        self.portal = FakePortal(self.session.env)
        self.addCleanup(self.portal.close)
        self.remote = RemoteDesktopControl(self.portal)
        self.bus = SandboxBus(self.session).__enter__()
        self.addCleanup(self.bus.__exit__)
        self.sandboxed = dict(self.env, DBUS_SESSION_BUS_ADDRESS=self.bus.address)  # the helper's alone
        self.token_file = self.session.path("state", "dictation-helper", "remote-desktop-token")
        if os.path.exists(self.token_file):
            os.unlink(self.token_file)

    def toggle(self):
        self.helper.send({"type": "toggle"})

    def start(self):
        self.helper = self.started_helper(*BACKENDS, env=self.sandboxed)
        return [e for e in self.helper.seen if e["type"] == "ready"][0]

    def permissions(self):
        self.helper.send({"type": "permissions"})
        return self.helper.wait_for("permissions")

    def dictate(self):
        """A dictation of TEXT; the events up to its `inserted`."""
        self.record(self.helper)
        self.helper.send({"type": "result", "text": TEXT})
        return self.helper.events_until("inserted")

    def test_consent_once_then_dictations_paste_and_the_next_start_asks_nothing(self):
        field = self.gtk_field("dictation-field")
        holder = self.hold(EARLIER)
        ready = self.start()
        self.assertFalse(ready["accessibility"])
        self.assertEqual(ready["desktop"]["paste"], CONSENT)
        self.assertEqual(self.remote.state()["starts"], 0)  # no dialog over the user's windows unasked

        events = self.dictate()
        self.assertIn({"type": "permission_needed", "what": "accessibility"}, events)
        self.assertFalse(events[-1]["ok"], events[-1])
        self.helper.wait_for_log("текст не скопирован: буфер обмена недоступен")  # and not said to be
        self.assert_clipboard(EARLIER)
        self.assertTrue(field.lines.empty(), f"the field got {field.lines.queue}")

        self.helper.send({"type": "request_accessibility"})
        self.helper.wait_for_log(STARTED)
        self.assertEqual(self.remote.state()["dialogs"], 1)
        self.assertTrue(self.permissions()["accessibility"])
        inserted = self.dictate()[-1]
        self.assertTrue(inserted["ok"], inserted)
        self.assertEqual(self.field_text(field), TEXT)
        self.assert_clipboard(EARLIER)

        token = self.remote.state()["sessions"][0]["token"]
        self.assertEqual(stat.S_IMODE(os.stat(self.token_file).st_mode), 0o600)
        with open(self.token_file) as f:
            self.assertEqual(f.read(), token)

        self.helper.send({"type": "quit"})
        self.assertEqual(self.helper.wait_exit(), 0)
        wait_until("the session closed", lambda: not self.remote.state()["sessions"])
        ready = self.start()
        self.assertTrue(ready["accessibility"], ready)
        state = self.remote.state()
        self.assertEqual((state["dialogs"], state["starts"]), (1, 2))
        with open(self.token_file) as f:
            self.assertEqual(f.read(), state["sessions"][0]["token"])  # the newest: each serves once
        holder.stop()

    def test_a_refusal_keeps_the_access_needed_and_says_why(self):
        self.start()
        self.remote.plan(response=1)
        self.helper.send({"type": "request_accessibility"})
        self.helper.wait_for_log(REFUSED)
        permissions = self.permissions()
        self.assertFalse(permissions["accessibility"])
        self.assertEqual(permissions["desktop"]["paste"], CONSENT)
        self.assertEqual(self.remote.state()["dialogs"], 1)
        self.assertFalse(os.path.exists(self.token_file))


if __name__ == "__main__":
    unittest.main()
