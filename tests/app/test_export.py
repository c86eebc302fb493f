#!/usr/bin/env python3
#===- test_export.py - ovbrowse export read back by another program's playlist parser ---===#
"""Makes media files with awkward names (spaces, '#', '%', quotes, non-ASCII composed and
decomposed) with ffmpeg in a temporary folder, a library that lists them, and checks that
TotemPlParser (through python3-gi) reads ovbrowse export's M3U8 and XSPF back to the same
files in the same order; then the file names of a folder's export, and the refusal to
replace. Runs with the HOME that tests/support/private_home.py gives, as a user runs it.

  test_export.py --bin BUILD/bin --example PATH
"""

import argparse
import os
import plistlib
import shutil
import stat
import subprocess
import sys
import tempfile
import unicodedata
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

import gi

gi.require_version("TotemPlParser", "1.0")
from gi.repository import TotemPlParser  # noqa: E402

BIN = EXAMPLE = None
RUN_LIMIT = 300.0
XSPF = "{http://xspf.org/ns/0/}"

# The names the library gives, and how the files are named on disk.
FILES = [
    ("sub dir/with space.mp3", "same"),
    ("hash#tag.mp3", "same"),
    ("100% pure.mp3", "same"),
    ("Café composed.mp3", "same"),
    # The library names it composed; the disk holds it decomposed, as another system wrote it.
    ("Noël decomposed.mp3", "NFD"),
    ("say \"hi\" & 'bye'.mp3", "same"),
    ("a?b;c=d.mp3", "same"),
    # A line that begins with '#' is a comment in M3U8, not a location.
    ("#1 hit.mp3", "same"),
    # Relative, "AC:DC…" would be a URI of the scheme "ac".
    ("AC:DC live.mp3", "same"),
]
# Playlist names that are no file name as they stand.
# Twins by case or Unicode form are one file where the folder is copied to a player's card
# (FAT, exFAT) or a Mac: they get names of their own too.
AWKWARD_NAMES = ["../up", ".hidden", "a/b", "ctl\x01x", "Dup", "Dup", "DUP", "é" * 150, "",
                 "Caf\u00e9", "Cafe\u0301", "non\ufffecharacters\uffff"]


def ovbrowse(*args):
    return subprocess.run([os.path.join(BIN, "ovbrowse"), *args], capture_output=True, timeout=RUN_LIMIT)


def file_url(path):
    return "file://" + urllib.parse.quote(path)


def parse(path):
    """TotemPlParser's entries of the playlist file: (path, metadata) in order."""
    parser = TotemPlParser.Parser()
    entries = []
    parser.connect("entry-parsed", lambda _p, uri, meta: entries.append((uri, {k: meta[k] for k in meta})))
    result = parser.parse(file_url(os.path.abspath(path)), False)
    assert result == TotemPlParser.ParserResult.SUCCESS, result
    return [(urllib.parse.unquote(uri[len("file://"):]) if uri.startswith("file://") else uri, meta)
            for uri, meta in entries]


class Export(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ovtest-export-")
        cls.media = os.path.join(cls.dir, "Music")
        # The library was written on another machine, under another folder: --map finds them.
        cls.written_under = "/Users/someone/Music"
        seed = os.path.join(cls.dir, "seed.mp3")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "1",
                        "-q:a", "9", seed], check=True, timeout=RUN_LIMIT)
        cls.on_disk = []
        tracks, items = {}, []
        for i, (name, form) in enumerate(FILES):
            disk_name = unicodedata.normalize("NFD", name) if form == "NFD" else name
            path = os.path.join(cls.media, disk_name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copy(seed, path)
            cls.on_disk.append(path)
            tid = 100 + i
            tracks[str(tid)] = {"Track ID": tid, "Name": "Title " + name, "Artist": "Artist " + str(i),
                                "Album": "Album", "Track Number": i + 1, "Total Time": 1000 * (i + 61),
                                "Kind": "MPEG audio file", "Persistent ID": "%016X" % (0xA000 + i),
                                "Track Type": "File",
                                "Location": file_url(cls.written_under + "/" + unicodedata.normalize("NFC", name))}
            items.append({"Track ID": tid})
        # Not in file order: the playlist's own order must come back.
        items = items[3:] + items[:3]
        cls.order = [cls.on_disk[(i + 3) % len(FILES)] for i in range(len(FILES))]

        def playlist(name, pid, parent=None, folder=False, its=()):
            p = {"Name": name, "Playlist ID": pid, "Playlist Persistent ID": "%016X" % (0xB000 + pid),
                 "All Items": True, "Playlist Items": list(its)}
            if parent:
                p["Parent Persistent ID"] = "%016X" % (0xB000 + parent)
            if folder:
                p["Folder"] = True
            return p
        playlists = [{"Name": "Library", "Master": True, "Playlist ID": 1, "Playlist Persistent ID": "00000000000000FF",
                      "Visible": False, "All Items": True, "Playlist Items": items},
                     playlist("Mix", 2, its=items), playlist("Box", 3, folder=True)]
        for n, name in enumerate(AWKWARD_NAMES):
            playlists.append(playlist(name, 10 + n, parent=3, its=items[:2]))
        cls.library = os.path.join(cls.dir, "Library.bplist")
        with open(cls.library, "wb") as f:
            plistlib.dump({"Major Version": 1, "Minor Version": 1, "Application Version": "12.9.5.5",
                           "Music Folder": file_url(cls.written_under + "/"), "Tracks": tracks,
                           "Playlists": playlists}, f, fmt=plistlib.FMT_BINARY)
        cls.map = cls.written_under + "=" + cls.media

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def export(self, *args, status=0):
        r = ovbrowse("export", "--library", self.library, "--map", self.map, *args)
        self.assertEqual(r.returncode, status, r.stderr.decode(errors="replace"))
        return r

    def test_m3u8_and_xspf_read_back_to_the_same_files_in_order(self):
        for fmt in ("m3u8", "xspf"):
            # Relative to a folder of its own, and beside the files (no "../" before a name).
            for relative, folder in ((False, "out"), (True, "out-relative"), (True, "Music")):
                with self.subTest(format=fmt, relative=relative, folder=folder):
                    out = os.path.join(self.dir, folder, "Mix." + fmt)
                    os.makedirs(os.path.dirname(out), exist_ok=True)
                    extra = ["--relative-to", os.path.dirname(out)] if relative else []
                    self.export("Mix", "--format", fmt, "-o", out, *extra)
                    entries = parse(out)
                    if fmt == "xspf" and relative:
                        # XSPF's locations are URI references, resolved against the file's own
                        # URI; TotemPlParser takes a relative one for a plain path and leaves its
                        # escapes in, so the resolution here is the standard one.
                        base = file_url(os.path.abspath(out))
                        root = ET.parse(out).getroot()
                        paths = [urllib.parse.unquote(urllib.parse.urljoin(base, t.find(XSPF + "location").text)
                                                      [len("file://"):]) for t in root.iter(XSPF + "track")]
                        self.assertEqual(paths, self.order)
                        continue
                    self.assertEqual([path for path, _ in entries], self.order)
                    with open(out, encoding="utf-8") as f:
                        text = f.read()
                    self.assertEqual("file://" in text, not relative)
                    if fmt == "xspf":
                        # The metadata, as the XSPF reader gives it back.
                        first = entries[0][1]
                        self.assertEqual(first["title"], "Title " + FILES[3][0])
                        self.assertEqual(first["author"], "Artist 3")
                        self.assertEqual(first["album"], "Album")
                        self.assertEqual(first["duration-ms"], str(64 * 1000))
                        tracks = ET.parse(out).getroot().find(XSPF + "trackList")
                        self.assertEqual(tracks[0].find(XSPF + "trackNum").text, "4")
                    else:
                        self.assertTrue(text.startswith("#EXTM3U\n#EXTINF:64,Artist 3 - Title Café composed.mp3\n"))

    def test_a_folder_exports_one_safely_named_file_per_playlist(self):
        out = os.path.join(self.dir, "box")
        r = self.export("Box", "--format", "m3u8", "-o", out)
        names = sorted(os.listdir(out))
        self.assertEqual(len(names), len(AWKWARD_NAMES))
        self.assertEqual(sorted(r.stdout.decode().splitlines()), sorted(os.path.join(out, n) for n in names))
        for name in names:
            with self.subTest(name=name):
                self.assertTrue(name.endswith(".m3u8"))
                self.assertFalse(name.startswith("."))
                self.assertFalse(any(ord(c) < 0x20 for c in name))
                self.assertLessEqual(len(name.encode()), 200)
                self.assertEqual(len(parse(os.path.join(out, name))), 2)
        self.assertEqual(len({unicodedata.normalize("NFC", n).casefold() for n in names}), len(names))
        self.assertIn("Dup.m3u8", names)
        self.assertIn("Dup (2).m3u8", names)
        self.assertIn("DUP (3).m3u8", names)
        # Nothing is replaced without --force, and a refusal writes nothing at all.
        before = {n: os.stat(os.path.join(out, n)).st_mtime_ns for n in names}
        r = self.export("Box", "--format", "m3u8", "-o", out, status=1)
        self.assertIn("--force", r.stderr.decode())
        self.assertEqual(len(r.stderr.decode().splitlines()), 1)
        self.assertEqual({n: os.stat(os.path.join(out, n)).st_mtime_ns for n in os.listdir(out)}, before)
        self.export("Box", "--format", "m3u8", "-o", out, "--force")
        # Each name is the playlist's title in XSPF: every file is XML all the same.
        out = os.path.join(self.dir, "box-xspf")
        self.export("Box", "--format", "xspf", "-o", out)
        for name in os.listdir(out):
            with self.subTest(name=name):
                self.assertEqual(len(list(ET.parse(os.path.join(out, name)).getroot().iter(XSPF + "track"))), 2)

    def test_what_is_not_a_file_is_never_replaced(self):
        # Not even with --force: a pipe, a device or a folder at the name is the user's.
        pipe = os.path.join(self.dir, "pipe.m3u8")
        os.mkfifo(pipe)
        out = os.path.join(self.dir, "box-blocked")
        os.makedirs(os.path.join(out, "Dup (2).m3u8"))  # the last but one name of the folder
        for args, blocked in ((("Mix", "-o", pipe), pipe), (("Box", "-o", out), os.path.join(out, "Dup (2).m3u8"))):
            with self.subTest(args=args):
                r = self.export(*args, "--format", "m3u8", "--force", status=1)
                self.assertIn("not a regular file", r.stderr.decode())
                self.assertEqual(len(r.stderr.decode().splitlines()), 1)
                self.assertEqual(r.stdout, b"")
        self.assertTrue(stat.S_ISFIFO(os.lstat(pipe).st_mode))
        self.assertEqual(os.listdir(out), ["Dup (2).m3u8"])
        # A link planted at a name is refused, and with --force replaced itself: the file it
        # names is never written through it.
        out = os.path.join(self.dir, "box-linked")
        os.makedirs(out)
        victim = os.path.join(self.dir, "victim")
        with open(victim, "w") as f:
            f.write("precious")
        os.symlink(victim, os.path.join(out, "Dup.m3u8"))
        r = self.export("Box", "--format", "m3u8", "-o", out, status=1)
        self.assertIn("--force", r.stderr.decode())
        self.export("Box", "--format", "m3u8", "-o", out, "--force")
        self.assertFalse(os.path.islink(os.path.join(out, "Dup.m3u8")))
        with open(victim) as f:
            self.assertEqual(f.read(), "precious")

    def test_plist_is_a_library_of_the_playlist(self):
        out = os.path.join(self.dir, "Mix.plist")
        self.export("Mix", "--format", "plist", "-o", out)
        with open(out, "rb") as f:
            library = plistlib.load(f)
        self.assertEqual(len(library["Tracks"]), len(FILES))
        self.assertIn("Mix", [p["Name"] for p in library["Playlists"]])
        # ovbrowse opens it as a library.
        r = ovbrowse("ls", "Mix", "--library", out, "--fields", "name")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(r.stdout.splitlines()), len(FILES))

    def test_errors(self):
        cases = [
            (("Mix",), 2),                                   # no --format
            (("Mix", "--format", "wpl"), 2),
            (("No Such", "--format", "m3u8"), 1),
            (("Mix", "Box", "--format", "m3u8"), 2),          # several need -o DIR
        ]
        for args, status in cases:
            with self.subTest(args=args):
                r = self.export(*args, status=status)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(len(r.stderr.decode().splitlines()), 1, r.stderr)


def main():
    global BIN, EXAMPLE
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--example", required=True)
    args, rest = parser.parse_known_args()
    BIN, EXAMPLE = args.bin, args.example
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
