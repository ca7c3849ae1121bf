#!/usr/bin/python3
"""Whole dictations on a headless sway, the way a user makes them: Alt+Space on a keyboard into a
focused Qt 6 or GTK 3 Wayland field, speech into the microphone, Alt+Space again, the parent's
text. The capsule shows bottom centre meanwhile; the text lands in the field, and the user's
earlier clipboard, set by another program through data control, comes back byte for byte in every
type. Where the text cannot land, it stays on the clipboard, as on X11."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_process import wait_until  # noqa: E402
from wayland_fixtures import EARLIER, TEXT, DictationCase  # noqa: E402
from wayland_hiding_proxy import HidingProxy  # noqa: E402

ACCESS_NEEDED = (540, 148)
# What the parent reads about sway: every service the compositor's own.
SWAY_DESKTOP = {"hotkeys": {"backend": "sway IPC", "works": True},
                "paste": {"backend": "Wayland virtual keyboard", "works": True},
                "clipboard": {"backend": "Wayland data control", "works": True},
                "focus": {"backend": "sway IPC", "works": True},
                "indicator": {"backend": "Wayland layer shell", "works": True}}
BACKENDS = ("хоткеи — sway IPC", "индикатор — Wayland layer shell", "буфер обмена — Wayland data control",
            "вставка — Wayland virtual keyboard", "окна — sway IPC")


class SwayDictationCase(DictationCase):
    programs = ("grim", *DictationCase.programs)


class SwayDictationTest(SwayDictationCase):
    def test_the_text_lands_in_qt_and_gtk_fields_and_the_earlier_clipboard_comes_back(self):
        helper = self.started_helper(*BACKENDS)
        self.assertEqual([e for e in helper.seen if e["type"] == "ready"],
                         [{"type": "ready", "accessibility": True, "desktop": SWAY_DESKTOP}])
        self.dictate_into_each_field(helper)


class SwayOutcomesTest(SwayDictationCase):
    """Where the text cannot land where the dictation began, or is not to be pasted at all."""

    def test_each_outcome_is_the_one_x11_gives(self):
        def close_target(target):
            target.kill()
            wait_until("the target gone", lambda: self.focused_app() != "target")

        def focus_elsewhere(_):
            self.started_fields.append(self.gtk_field("elsewhere"))

        rows = (
            # name, settings, while recording, the inserted event, text in the target, text left copied
            ("target closed", {}, close_target, {"ok": False, "reason": "приложение закрыто"}, None, True),
            ("focus moved", {}, focus_elsewhere, {"ok": True}, TEXT, False),
            ("copy only", {"autoPaste": False}, lambda _: None, {"ok": False, "reason": "автовставка выключена"},
             None, True),
        )
        earlier = {"text/html": "<i>скопировано раньше</i>".encode()}
        helper = self.started_helper(*BACKENDS)
        for name, settings, meanwhile, wanted, landed, copied in rows:
            with self.subTest(name):
                helper.send({"type": "config", "config": settings})
                holder = self.hold(earlier)
                self.started_fields = [self.gtk_field("target")]
                target = self.started_fields[0]
                self.record(helper, lambda: meanwhile(target))
                helper.send({"type": "result", "text": TEXT})
                inserted = helper.wait_for("inserted")
                self.assertEqual({k: v for k, v in inserted.items() if k in wanted}, wanted, inserted)
                if landed is not None:
                    self.assertEqual(self.field_text(target), landed)
                    self.assertEqual(self.focused_app(), "target", "the focus brought back for the paste")
                if copied:
                    # Not the earlier content put back over the text.
                    wait_until("the text left copied", lambda: self.pasted("text/plain;charset=utf-8") == TEXT.encode())
                    self.assertNotIn("text/html", self.offered())
                else:
                    # Once it is back, the dictation is over and the next may start.
                    self.assert_clipboard(earlier)
                for field in self.started_fields:
                    if field.proc.poll() is None:
                        self.assertTrue(field.lines.empty(), f"{name}: a field got {field.lines.queue}")
                    field.stop()
                holder.stop()


class WithoutVirtualKeyboardTest(SwayDictationCase):
    """A wlroots compositor that offers no virtual keyboard: seen through a display that hides it."""

    def test_the_helper_says_what_is_missing_and_leaves_the_text_copied_with_the_access_capsule(self):
        with HidingProxy(self.env, {"zwp_virtual_keyboard_manager_v1"}) as proxy:
            field = self.gtk_field("dictation-field")
            helper = self.started_helper("доступ к вводу — Wayland без виртуальной клавиатуры",
                                         env=dict(self.env, WAYLAND_DISPLAY=proxy.display))
            paste = {"backend": "Wayland без виртуальной клавиатуры", "works": False, "needs": "nothing",
                     "message": "Композитор не даёт программам нажимать клавиши: нет виртуальной клавиатуры."}
            self.assertEqual([e for e in helper.seen if e["type"] == "ready"],
                             [{"type": "ready", "accessibility": False, "desktop": dict(SWAY_DESKTOP, paste=paste)}])
            helper.wait_for_log("Композитор не даёт программам виртуальную клавиатуру (zwp_virtual_keyboard_v1), "
                                "поэтому в окна Wayland текст сам не вставится")
            before = self.steady_screen("no-keyboard-before")
            self.record(helper)
            helper.send({"type": "result", "text": TEXT})
            self.assertEqual(helper.events_until("inserted")[-2:],
                             [{"type": "permission_needed", "what": "accessibility"},
                              {"type": "inserted", "ok": False, "reason": "фокус в другом приложении"}])
            # Past the smaller panels of the moments before.
            box = wait_until("the access capsule on the screen",
                             lambda: (lambda b: b if b and b[3] > ACCESS_NEEDED[1] // 2 else None)(
                                 self.shot("no-keyboard-access").changed_box(before)))
            self.assert_capsule(box, ACCESS_NEEDED)
            wait_until("the text left copied", lambda: self.pasted("text/plain;charset=utf-8") == TEXT.encode())
            self.assertTrue(field.lines.empty(), f"the field got {field.lines.queue}")


class AnotherWlrootsCompositorTest(SwayDictationCase):
    """A wlroots compositor the helper has no interface of its own to (Hyprland, labwc, wayfire):
    sway without its IPC socket. The accessibility bus tells which program is in front, and the
    user's own key binding runs the command."""
    toggled_by_command = True

    def test_the_text_lands_in_the_field_found_through_the_accessibility_bus(self):
        field = self.gtk_field("dictation-field")
        holder = self.hold(EARLIER)
        env = {k: v for k, v in self.env.items() if k != "SWAYSOCK"}
        helper = self.started_helper("вставка — Wayland virtual keyboard", "окна — AT-SPI", "фокус — AT-SPI", env=env)
        self.record(helper)
        helper.send({"type": "result", "text": TEXT})
        inserted = helper.wait_for("inserted")
        self.assertTrue(inserted["ok"], inserted)
        self.assertEqual(self.field_text(field), TEXT)
        self.assert_clipboard(EARLIER)
        holder.stop()


class WithoutLayerShellTest(SwayDictationCase):
    """Without a layer shell or Xwayland the capsule would be an ordinary window, which sway tiles
    beside the field and focuses: the helper shows none, and the field keeps the focus."""

    def test_no_window_of_the_helper_appears_and_the_field_keeps_the_focus(self):
        with HidingProxy(self.env, {"zwlr_layer_shell_v1"}) as proxy:
            self.gtk_field("dictation-field")
            helper = self.started_helper("индикатор — нет", env=dict(self.env, WAYLAND_DISPLAY=proxy.display))
            helper.wait_for_log("Композитор не даёт поверхность поверх окон (zwlr_layer_shell_v1)")
            self.record(helper)
            self.assertEqual(self.focused_app(), "dictation-field")
            self.assertEqual(self.windows_of(helper.proc.pid), [])
            helper.send({"type": "quit"})
            self.assertEqual(helper.wait_exit(), 0)

    def windows_of(self, pid):
        def walk(node):
            if node.get("pid") == pid:
                yield node.get("app_id") or node.get("name")
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from walk(child)
        return list(walk(self.session.swaymsg("-t", "get_tree")))


if __name__ == "__main__":
    unittest.main()
