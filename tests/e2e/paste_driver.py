"""The Wayland driver (tests/wayland/wayland_driver.cpp) as a paste test uses it: our text on the
clipboard, then the paste shortcut typed. Mixed into a test case whose ``line_process(argv)`` starts
a LineProcess that is stopped after the test."""
import json
import os

DRIVER = os.environ.get("WAYLAND_DRIVER", "")
TEXT = "Привет, мир — ёж 🎉 ok"


class PasteDriver:
    def driver_with_our_text(self):
        driver = self.line_process([DRIVER])
        self.assertEqual(json.loads(driver.next_line()), {"ready": True}, driver.stderr)
        driver.send(json.dumps({"cmd": "write_text", "text": TEXT}))
        self.assertIn("count", json.loads(driver.next_line()))
        return driver

    def paste(self, driver):
        driver.send(json.dumps({"cmd": "paste"}))
        return json.loads(driver.next_line())
