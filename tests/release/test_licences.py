"""The licences in a release: every download carries the licence text of
each package it bundles, as the sources keep it (LICENSE, packaging/licenses/).

Usage: python3 test_licences.py RELEASE_DIR SOURCE_DIR web=FILE,... windows=FILE,...

RELEASE_DIR holds what tools/release.sh made; the FILE lists are cmake/notices.cmake's, relative to
SOURCE_DIR.
"""

import glob
import html
import io
import os
import re
import subprocess
import sys
import tarfile
import unittest
import zipfile

RELEASE = SOURCE = None
NOTICES = {}

# What shows that a part is linked into kodrell.exe, and the licence it asks for.
WINDOWS_PARTS = [
    (b"Mingw-w64 runtime failure:", "packaging/licenses/mingw_w64.txt"),
    (b"ios_base::_M_grow_words", "packaging/licenses/gcc_runtime_exception.txt"),
]


def source(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


def one(pattern):
    found = glob.glob(os.path.join(RELEASE, pattern))
    if len(found) != 1:
        raise AssertionError("%s in %s: %s" % (pattern, RELEASE, found))
    return found[0]


def unzip(pattern, member):
    with zipfile.ZipFile(one(pattern)) as z:
        return z.read(member)


def debian_licence(copyright_file):
    """The copyright line of the files of `Files: *` and the MIT text of a
    Debian copyright file, as LICENSE has them."""
    holder = re.search(r"^Files: \*\nCopyright: (.+)$", copyright_file, re.M).group(1)
    body = re.search(r"^License: MIT\n((?: .*\n?)+)", copyright_file, re.M).group(1)
    lines = [line[1:] for line in body.splitlines()]
    return holder, "\n".join("" if line == "." else line for line in lines) + "\n"


class Licences(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        page = unzip("kodrell-*-web.zip", "index.html").decode("utf-8")
        comment = re.search(r"<head>\n<meta charset=\"utf-8\">\n<!--\n(.*?)-->", page, re.S)
        section = re.search(r"<details>\s*<summary>Licences</summary>\s*<pre>(.*?)</pre>", page, re.S)
        if not comment or not section:
            raise AssertionError("the page has no notices in a comment after its charset (%s) "
                                 "or no Licences section (%s)" % (bool(comment), bool(section)))
        with tarfile.open(one("kodrell-*.tar.gz")) as tar:
            top = tar.getnames()[0].split("/")[0]
            tarball_licence = tar.extractfile(top + "/LICENSE").read().decode("utf-8")
        deb = one("kodrell_*.deb")
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE,
                              check=True, timeout=60).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as tar:
            deb_copyright = tar.extractfile("./usr/share/doc/kodrell/copyright").read().decode()
        # Each place a reader finds licences in, as text, and what it must hold.
        cls.carriers = {
            "the source tarball's LICENSE": (tarball_licence, ["LICENSE"]),
            "the page's head comment": (comment.group(1), NOTICES["web"]),
            "the page's Licences section": (html.unescape(section.group(1)), NOTICES["web"]),
            "the web zip's LICENSE.txt": (
                unzip("kodrell-*-web.zip", "LICENSE.txt").decode("utf-8"), NOTICES["web"]),
            "the Windows zip's LICENSE.txt": (
                unzip("kodrell-*-win64.zip", "LICENSE.txt").decode("utf-8").replace("\r\n", "\n"),
                NOTICES["windows"]),
        }
        cls.deb_copyright = deb_copyright

    def test_every_download_carries_each_licence_text(self):
        for carrier, (text, files) in self.carriers.items():
            self.assertIn("LICENSE", files, carrier)
            for name in files:
                with self.subTest(carrier=carrier, licence=name):
                    self.assertTrue(source(name) in text, "%s lacks %s" % (carrier, name))

    def test_deb_copyright_is_the_games_licence(self):
        licence = source("LICENSE")
        holder, text = debian_licence(self.deb_copyright)
        self.assertIn("Copyright (c) %s\n" % holder, licence)
        self.assertTrue(licence.endswith(text), "the .deb's MIT text is not LICENSE's:\n" + text)

    def test_windows_licence_covers_what_the_exe_links(self):
        exe = unzip("kodrell-*-win64.zip", "kodrell.exe")
        text, files = self.carriers["the Windows zip's LICENSE.txt"]
        for marker, name in WINDOWS_PARTS:
            with self.subTest(licence=name):
                self.assertIn(marker, exe, "kodrell.exe no longer holds this part: is it still linked?")
                self.assertIn(name, files)
                self.assertTrue(source(name) in text, "LICENSE.txt lacks " + name)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__.strip().splitlines()[3])
    RELEASE, SOURCE = sys.argv[1:3]
    for arg in sys.argv[3:5]:
        kind, files = arg.split("=", 1)
        NOTICES[kind] = files.split(",")
    del sys.argv[1:5]
    unittest.main()
