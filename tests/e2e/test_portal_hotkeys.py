#!/usr/bin/python3
"""Hotkeys of the shipped helper through the desktop portal's GlobalShortcuts, against a portal of
the tests' own on a headless session's bus (fake_portal.py): both shortcuts bound in one session
under our app id with their preferred triggers, presses, a trigger the user changed (in the
portal's dialog or later in the desktop's settings), a portal that restarts, refusals answered
late, and no session left once the helper has suspended its hotkeys or exited."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_portal import FakePortal  # noqa: E402
from helper_process import SharedSessionTestCase  # noqa: E402

APP_ID = "dictation-helper"
ASKED = {"hotkey-1": {"description": "Диктовка", "preferred_trigger": "ALT+space"},
         "hotkey-2": {"description": "Все транскрибации", "preferred_trigger": "ALT+SHIFT+space"}}
BOUND = {"hotkey-1": "Alt+Space", "hotkey-2": "Alt+Shift+Space"}  # as KDE's portal words them


def declined(title):
    return f"Рабочий стол не назначил сочетание {title}: запрос отклонён. Выберите другое в настройках."


def bound_session(state):
    return len(state["sessions"]) == 1 and state["sessions"][0]["bound"] is not None


class PortalHotkeysTestCase(SharedSessionTestCase):
    parts = {"dbus", "sound"}

    def setUp(self):
        super().setUp()
        self.portal = FakePortal(self.session.env)
        self.addCleanup(self.portal.close)

    def start_ready_helper(self):
        helper = self.start_helper(self.session)
        events = helper.events_until("ready")
        helper.wait_for_log("рабочий стол: хоткеи — портал GlobalShortcuts")
        return helper, events

    def settle(self, helper):
        """Every event the helper sent before it answers this."""
        helper.send({"type": "permissions"})
        return helper.events_until("permissions")[:-1]

    def warnings(self, events):
        return [event["message"] for event in events if event["type"] == "warning"]


class PortalHotkeysTest(PortalHotkeysTestCase):
    def test_both_shortcuts_bind_in_one_session_an_activation_records_and_exit_closes_it(self):
        helper, events = self.start_ready_helper()
        state = self.portal.wait(bound_session, "a bound session")
        self.assertEqual(list(state["registered"].values()), [APP_ID])
        self.assertEqual(state["sessions"][0]["app_id"], APP_ID)
        self.assertEqual(state["sessions"][0]["asked"], ASKED)
        self.assertEqual(state["binds"], 1)
        self.assertEqual(self.warnings(events + self.settle(helper)), [])

        # Held while the desktop repeats it: one recording, which a toggle stops.
        self.portal.activate("hotkey-1")
        self.portal.activate("hotkey-1")
        outcome, detail = helper.wait_recording_attempt()
        self.assertEqual(outcome, "started", detail)
        self.portal.deactivate("hotkey-1")
        self.portal.activate("hotkey-2")
        self.assertEqual([e["type"] for e in helper.events_until("open_transcripts")], ["open_transcripts"])
        helper.send({"type": "toggle"})
        self.assertIn(helper.next_event()["type"], ("cancelled", "audio_ready"))

        helper.send({"type": "quit"})
        self.assertEqual(helper.wait_exit(), 0)
        state = self.portal.wait(lambda s: not s["sessions"], "no session")
        self.assertEqual([c["by"] for c in state["closed"]], ["client"])

    def test_suspended_hotkeys_close_the_session_until_the_next_config(self):
        helper, _ = self.start_ready_helper()
        self.portal.wait(bound_session, "a bound session")
        helper.send({"type": "suspend_hotkeys"})
        self.settle(helper)
        state = self.portal.wait(lambda s: not s["sessions"], "no session")
        self.assertEqual([c["by"] for c in state["closed"]], ["client"])
        self.portal.activate("hotkey-1")  # bound nowhere now
        helper.send({"type": "config", "config": {}})
        state = self.portal.wait(bound_session, "a session bound again")
        self.assertEqual(state["sessions"][0]["asked"], ASKED)
        self.assertEqual(self.warnings(self.settle(helper)), [])
        self.portal.activate("hotkey-2")
        self.assertEqual([e["type"] for e in helper.events_until("open_transcripts")], ["open_transcripts"])

    # Where the user gave the record hotkey another trigger: before the helper starts, the answer of
    # the portal's dialog; after it has bound, the desktop's settings, then the same trigger again.
    CHOSEN = [
        ("in the portal's dialog", lambda portal: portal.plan(triggers={"hotkey-1": "Ctrl+Alt+D"}), lambda _: None),
        ("later in the desktop's settings", lambda _: None, lambda portal: portal.change("hotkey-1", "Ctrl+Alt+D")),
    ]

    def test_a_trigger_the_user_chose_instead_is_reported_once_and_fires_the_shortcut(self):
        for name, before_start, once_bound in self.CHOSEN:
            with self.subTest(name):
                before_start(self.portal)
                helper, _ = self.start_ready_helper()
                self.portal.wait(bound_session, "a bound session")
                once_bound(self.portal)
                self.assertEqual(helper.wait_for("warning")["message"],
                                 "Вместо сочетания Alt+Пробел рабочий стол назначил Ctrl+Alt+D.")
                self.assertEqual(self.portal.state()["sessions"][0]["bound"],
                                 {"hotkey-1": "Ctrl+Alt+D", "hotkey-2": BOUND["hotkey-2"]})
                once_bound(self.portal)  # nothing new to say
                self.assertEqual(self.warnings(self.settle(helper)), [])
                self.portal.activate("hotkey-1")  # the chosen trigger fires the same shortcut
                outcome, detail = helper.wait_recording_attempt()
                self.assertEqual(outcome, "started", detail)
                helper.send({"type": "quit"})
                self.assertEqual(helper.wait_exit(), 0)
                self.portal.wait(lambda s: not s["sessions"], "no session")

    def test_a_restarted_portal_gets_the_shortcuts_bound_in_a_new_session(self):
        helper, _ = self.start_ready_helper()
        self.portal.wait(bound_session, "a bound session")
        self.portal.restart()
        state = self.portal.wait(bound_session, "a session bound in the new portal")
        self.assertEqual(list(state["registered"].values()), [APP_ID])
        self.assertEqual(state["sessions"][0]["asked"], ASKED)
        self.assertEqual(self.warnings(self.settle(helper)), [])
        self.portal.activate("hotkey-2")
        self.assertEqual([e["type"] for e in helper.events_until("open_transcripts")], ["open_transcripts"])

    # How the user refused, and the warnings. The portal answers only after `ready`, while the
    # helper keeps answering its parent.
    REFUSALS = [
        ("cancelled", {"response": 1}, [declined("Alt+Пробел"), declined("Alt+Shift+Пробел")]),
        ("ended otherwise", {"response": 2}, [declined("Alt+Пробел"), declined("Alt+Shift+Пробел")]),
        ("one left out", {"refuse": ["hotkey-2"]}, [declined("Alt+Shift+Пробел")]),
    ]

    def test_a_refusal_answered_late_reaches_the_parent_and_is_not_asked_again(self):
        for name, plan, expected in self.REFUSALS:
            with self.subTest(name):
                self.portal.plan(hold=True, **plan)
                helper, events = self.start_ready_helper()
                self.portal.wait(lambda s: s["held"] == 1, "a held bind")
                self.assertEqual(self.warnings(events + self.settle(helper)), [])
                binds = self.portal.state()["binds"]
                self.portal.release()
                self.assertEqual([helper.wait_for("warning")["message"] for _ in expected], expected)
                # The same settings again: refused at once, with no new dialog.
                helper.send({"type": "config", "config": {}})
                self.assertEqual(self.warnings(self.settle(helper)), expected)
                self.assertEqual(self.portal.state()["binds"], binds)
                helper.send({"type": "quit"})
                self.assertEqual(helper.wait_exit(), 0)
                self.portal.wait(lambda s: not s["sessions"], "no session")


if __name__ == "__main__":
    unittest.main()
