"""README command (a) without a display: the demo parent dictates into the headless GTK field."""

import os
import subprocess
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


class Demo(unittest.TestCase):
    def test_headless_demo_pastes_what_was_recognised(self):
        out_dir = os.path.join(os.environ.get("BUILD_DIR", "/tmp"), "demo")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        run = subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tools", "demo_parent.py"),
                              "--helper", os.environ["HELPER"], "--out", out_dir],
                             env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("<- inserted", run.stdout)
        self.assertTrue(os.path.getsize(os.path.join(out_dir, "demo-field.png")) > 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
