#!/usr/bin/python3
"""The helper as it is shipped: the Debian package unpacked into a fresh directory with no root
install, and the tree `cmake --install --prefix` writes. Each makes a whole dictation recording M4A,
which it can only do with its AAC module found in its own private library directory, since
neither tree has the module beside the binary. The options answer without any desktop at all."""
import glob
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_harness import SessionTest  # noqa: E402
from helper_process import HelperProcess  # noqa: E402
from test_x11_dictation import TEXT, Dictation  # noqa: E402

PACKAGE = os.environ.get("PACKAGE_DEB", "")
VERSION = os.environ.get("PACKAGE_VERSION", "")
BUILD_DIR = os.environ.get("BUILD_DIR", "")
USAGE = "Использование: dictation-helper [--help | --version | --toggle | --history]"
UNKNOWN = "dictation-helper: неизвестный параметр «{}»; см. --help\n"


def built_for():
    """The release this machine runs, as a package built on it names it: deb12, deb13, debforky."""
    with open("/etc/os-release", encoding="utf-8") as f:
        fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    return "deb" + (fields.get("VERSION_ID") or fields["VERSION_CODENAME"]).strip('"')


class InstalledHelperTest(Dictation):
    @classmethod
    def setUpClass(cls):
        if not PACKAGE or not BUILD_DIR:
            raise unittest.SkipTest("PACKAGE_DEB and BUILD_DIR are set by ctest")
        super().setUpClass()
        unpacked, prefix = cls.session.path("unpacked"), cls.session.path("prefix")
        subprocess.run(["dpkg-deb", "-x", PACKAGE, unpacked], check=True)
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        cls.trees = {"the package": os.path.join(unpacked, "usr"), "cmake --install": prefix}

    def setUp(self):
        # As a dictation test, but each test starts the helper of the tree it checks.
        SessionTest.setUp(self)
        self.speech = self.session.path("speech.wav")
        if not os.path.exists(self.speech):
            subprocess.run(["espeak-ng", "-w", self.speech, "Dictation into the text field."], check=True)

    def binary(self, tree):
        return os.path.join(self.trees[tree], "bin", "dictation-helper")

    def test_the_dependencies_are_read_off_both_binaries(self):
        depends = subprocess.run(["dpkg-deb", "-f", PACKAGE, "Depends", "Version"], check=True,
                                 capture_output=True, text=True).stdout
        self.assertIn("libqt6widgets6", depends)  # the helper's own
        self.assertIn("libvo-aacenc0", depends)  # only the module links the AAC encoder
        self.assertIn(f"Version: {VERSION}-1~{built_for()}\n", depends)

    def test_the_options_answer_without_a_desktop(self):
        rows = [
            (["--version"], 0, f"dictation-helper {VERSION}\n", ""),
            (["--help"], 0, USAGE, ""),
            (["-h"], 0, USAGE, ""),
            (["--toggle"], 1, "", "dictation-helper: нет сеансовой шины D-Bus — не найти помощник диктовки\n"),
            (["--toggle", "--history"], 2, "", "dictation-helper: --toggle и --history нельзя указать вместе; см. --help\n"),
            (["--foo"], 2, "", UNKNOWN.format("--foo")),
            (["--version", "--foo"], 2, "", UNKNOWN.format("--foo")),
            (["записать"], 2, "", UNKNOWN.format("записать")),
            (["--version=3"], 2, "", UNKNOWN.format("--version=3")),  # a value for an option that takes none
        ]
        bare = {"PATH": "/usr/bin:/bin"}  # no display, no buses, no sound server
        for tree in self.trees:
            for args, code, out, err in rows:
                with self.subTest(tree=tree, args=args):
                    run = subprocess.run([self.binary(tree), *args], env=bare, capture_output=True,
                                         text=True, timeout=60)
                    self.assertEqual((run.returncode, run.stderr), (code, err))
                    self.assertTrue(run.stdout.startswith(out) if out else run.stdout == "", run.stdout)

    def test_the_desktop_entry_asks_kwin_for_input_for_the_binary_where_it_is_installed(self):
        installed = {"the package": "/usr/bin/dictation-helper", "cmake --install": self.binary("cmake --install")}
        for tree, binary in installed.items():
            with self.subTest(tree=tree):
                with open(os.path.join(self.trees[tree], "share", "applications", "dictation-helper.desktop"),
                          encoding="utf-8") as f:
                    lines = f.read().splitlines()
                self.assertIn(f"Exec={binary}", lines)
                self.assertIn("X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_plasma_window_management",
                              lines)
                self.assertIn("NoDisplay=true", lines)

    def test_a_dictation_records_m4a_through_the_module_in_the_private_directory(self):
        for tree in self.trees:
            with self.subTest(tree=tree):
                modules = glob.glob(os.path.join(self.trees[tree], "lib", "**", "dictation-aac.so"), recursive=True)
                self.assertEqual([os.path.basename(os.path.dirname(m)) for m in modules], ["dictation-helper"])
                self.session.field_command("clear")
                self.session.field_command("focus")
                self.session.wait_field(lambda f: f["focused"] and f["text"] == "")
                self.helper = HelperProcess(self.env, self.binary(tree)).start()
                try:
                    self.dictate_m4a(modules[0])
                finally:
                    self.helper.kill()  # it holds the hotkey the next tree's helper needs

    def dictate_m4a(self, module):
        self.helper.wait_for("ready")
        self.helper.send({"type": "config", "config": {"format": "m4a"}})
        self.helper.send({"type": "permissions"})
        self.helper.wait_for("permissions")  # the config is in before the hotkey is pressed
        audio = self.record()
        self.assertEqual(self.helper.wait_for_log("модуль AAC загружен: "),
                         "модуль AAC загружен: " + os.path.realpath(module))
        self.assertTrue(audio["path"].endswith(".m4a"), audio)
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                audio["path"]], capture_output=True, text=True, timeout=60)
        self.assertEqual((probe.returncode, probe.stdout.strip()), (0, "aac"), probe.stderr)
        self.helper.send({"type": "result", "text": TEXT})
        self.assertTrue(self.helper.wait_for("inserted")["ok"])
        self.session.wait_field(lambda f: f["text"] == TEXT)


if __name__ == "__main__":
    unittest.main(verbosity=2)
