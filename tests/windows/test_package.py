"""The Windows download: the .zip that CPack makes in the cross build, and
the program in it.

Usage: python3 test_package.py CPACK OBJDUMP CROSS_BUILD_DIR VERSION SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

CPACK = OBJDUMP = BUILD = VERSION = SOURCE = None


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory()
        # Made outside the build tree, so that the test leaves nothing behind.
        made = subprocess.run([CPACK, "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                               "-B", cls.out.name], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=120)
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout.decode(errors="replace"))

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_zip_holds_the_game_readme_and_licence(self):
        name = "kodrell-%s-win64.zip" % VERSION
        self.assertEqual([f for f in os.listdir(self.out.name) if f.endswith(".zip")], [name])
        with zipfile.ZipFile(os.path.join(self.out.name, name)) as z:
            self.assertEqual(sorted(z.namelist()), ["LICENSE.txt", "README.txt", "kodrell.exe"])
            self.assertEqual(z.read("kodrell.exe"), read(os.path.join(BUILD, "kodrell.exe")))
            texts = {"README.txt": os.path.join("packaging", "windows", "README.txt"),
                     "LICENSE.txt": "LICENSE"}
            for name, source in texts.items():
                with self.subTest(text=name):
                    text = z.read(name)
                    # Plain text with Windows line ends, every one of them CR LF.
                    self.assertEqual(text, read(os.path.join(SOURCE, source)).replace(b"\n", b"\r\n"))
                    self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
                    self.assertTrue(text.endswith(b"\r\n"))
            self.assertIn(b"Copyright (c) 2026 the Kodrell developers", z.read("LICENSE.txt"))

    def test_readme_is_for_whoever_unpacked_the_zip(self):
        # It speaks of the zip's own files only: no build commands, no
        # Markdown, no link to a file the zip does not hold.
        with zipfile.ZipFile(os.path.join(self.out.name, "kodrell-%s-win64.zip" % VERSION)) as z:
            readme = z.read("README.txt").decode("ascii")
        for needed in ("kodrell.exe", "LICENSE.txt", "Ctrl-Z", "CR LF", "Enter alone", "++++"):
            self.assertIn(needed, readme)
        for foreign in ("make ", "cmake", "apt", "](", "```", "doc/", ".md", "build/"):
            self.assertNotIn(foreign, readme)

    def test_program_is_a_static_stripped_console_exe(self):
        headers = subprocess.run([OBJDUMP, "-p", os.path.join(BUILD, "kodrell.exe")],
                                 stdout=subprocess.PIPE, check=True, timeout=60).stdout.decode()
        lines = [line.strip() for line in headers.splitlines()]
        flags = lines[lines.index(next(l for l in lines if l.startswith("Characteristics"))) + 1:]
        flags = flags[:flags.index("")]
        found = {
            "format": next(l for l in lines if "file format" in l).split()[-1],
            "subsystem": next(l for l in lines if l.startswith("Subsystem")).split(None, 2)[-1],
            "dlls": sorted(l.split(":", 1)[1].strip() for l in lines if l.startswith("DLL Name:")),
            "stripped": [f for f in flags if "stripped" in f or "removed" in f],
        }
        self.assertEqual(found, {
            "format": "pei-x86-64",
            "subsystem": "(Windows CUI)",
            "dlls": ["KERNEL32.dll", "msvcrt.dll"],
            "stripped": ["line numbers stripped", "symbols stripped",
                         "debugging information removed"],
        })


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit(__doc__.strip().splitlines()[-1])
    CPACK, OBJDUMP, BUILD, VERSION, SOURCE = sys.argv[1:6]
    del sys.argv[1:6]
    unittest.main()
