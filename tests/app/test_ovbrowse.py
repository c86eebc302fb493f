#!/usr/bin/env python3
#===- test_ovbrowse.py - ovbrowse info, tree and watch on real and damaged libraries ---===#
"""Runs the built ovbrowse against the example library, generated libraries and damaged
files, the way a user or a script runs it.

  test_ovbrowse.py --bin BUILD/bin [--example PATH] [--make-library PATH] [unittest args]
"""

import argparse
import json
import os
import re
import selectors
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BIN = None
EXAMPLE = None
MAKE_LIBRARY = None
LINE_LIMIT = 20.0  # seconds to wait for one line of ovbrowse watch
RUN_LIMIT = 300.0

DATE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
LINE_COLUMN = re.compile(r"line \d+, column \d+")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def ovbrowse():
    return os.path.join(BIN, "ovbrowse")


class Scratch:
    """A temporary folder with an empty preferences folder, so that no test sees the
    preferences of the user who runs it."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="ovbrowse-test-")
        self.prefs = os.path.join(self.dir, "prefs")
        os.mkdir(self.prefs)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        p = self.path(name)
        with open(p, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return p

    def env(self):
        env = dict(os.environ)
        env["OV_PREFERENCES_DIR"] = self.prefs
        env.pop("OV_EXAMPLE_LIBRARY", None)
        return env

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def run(scratch, *args):
    return subprocess.run([ovbrowse(), *args], env=scratch.env(), capture_output=True, timeout=RUN_LIMIT)


def make_library(out, *options, tracks=2000):
    subprocess.run([sys.executable, MAKE_LIBRARY, "--tracks", str(tracks), "--out", out, *options],
                   check=True, timeout=RUN_LIMIT)
    return out


def groups(group):
    """Every group of a tree, depth first."""
    if group is None:
        return
    yield group
    for child in group["children"]:
        yield from groups(child)


def kinds(group):
    return {g["kind"] for g in groups(group)}


class Fixture(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.close)

    def tree_json(self, *args, code=0):
        r = run(self.scratch, "tree", "--json", *args)
        self.assertEqual(r.returncode, code, r.stderr.decode())
        self.assertEqual(r.stdout.count(b"\n"), 1, "one document, one line")
        return json.loads(r.stdout), r.stderr.decode()

    def assert_one_error_line(self, stderr, prefix):
        lines = [l for l in stderr.splitlines() if l]
        self.assertEqual(len(lines), 1, stderr)
        self.assertTrue(lines[0].startswith(prefix), stderr)
        return lines[0]

    def assert_document_shape(self, doc):
        self.assertEqual(set(doc), {"version", "musicFolder", "root", "movies", "objects"})
        self.assertEqual(set(doc["version"]), {"string", "major"})
        self.assertIsInstance(doc["version"]["major"], int)
        for tree in (doc["root"], doc["movies"]):
            for g in groups(tree):
                self.assertEqual(set(g), {"kind", "name", "id", "parentID", "icon", "objects", "children"})
                for oid in g["objects"]:
                    self.assertIn(oid, doc["objects"], "every listed object is in the table")
        for oid, o in doc["objects"].items():
            self.assertEqual(set(o), {"mediaType", "name", "url", "duration", "resolution", "modified", "icon"})
            self.assertIn(o["mediaType"], (1, 3))
            self.assertIsInstance(o["duration"], float)
            if o["resolution"] is not None:
                self.assertEqual(len(o["resolution"]), 2)
            if o["modified"] is not None:
                self.assertRegex(o["modified"], DATE)


class InfoTest(Fixture):
    def test_info_names_the_library_and_the_plugin(self):
        r = run(self.scratch, "info", "--json", "--library", EXAMPLE)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        info = json.loads(r.stdout)
        self.assertEqual(info["pluginIdentifier"], "org.ovbrowse.OVMBMelvanoPlugin")
        self.assertEqual(info["uniqueID"], "Melvano Media Manager")
        self.assertEqual(info["rootMediaGroupTitle"], "Melvano")
        self.assertEqual(info["bundleVersion"], "252")
        self.assertTrue(info["bundlePath"].endswith("OVMBMelvanoPlugin.ovplugin"), info["bundlePath"])
        self.assertEqual(os.path.realpath(info["library"]), os.path.realpath(EXAMPLE))
        self.assertTrue(info["canLoadData"])
        # The build puts the artwork library beside the plug-ins folder.
        self.assertTrue(info["loadedMelvanoArtworkFramework"])
        self.assertTrue(info["artworkFramework"].endswith("Frameworks/MelvanoAccess.framework"), info)
        self.assertEqual(info["mediaTypesSupported"], 5)
        self.assertEqual(info["displayMediaTypesForBrowserType"], {"0": 5, "2": 4, "3": 7})

    def test_info_without_a_library(self):
        r = run(self.scratch, "info")
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        out = r.stdout.decode()
        self.assertRegex(out, r"(?m)^library:\s+none$")
        self.assertRegex(out, r"(?m)^canLoadData:\s+no$")

    def test_a_relative_library_path_is_made_absolute(self):
        copy = self.scratch.write("Library.xml", read_bytes(EXAMPLE))
        r = subprocess.run([ovbrowse(), "info", "--json", "--library", "Library.xml"], cwd=self.scratch.dir,
                           env=self.scratch.env(), capture_output=True, timeout=RUN_LIMIT)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual(json.loads(r.stdout)["library"], copy)


class TreeTest(Fixture):
    def test_example_library(self):
        doc, _ = self.tree_json("--library", EXAMPLE)
        self.assert_document_shape(doc)
        root = doc["root"]
        self.assertEqual(root["kind"], "MelvanoRootGroup")
        self.assertEqual(root["name"], "Melvano")
        self.assertIsNotNone(root["icon"])
        self.assertEqual(doc["version"]["major"], int(doc["version"]["string"].split(".")[0]))
        present = kinds(root)
        for kind in ("MelvanoMusicPlaylist", "MelvanoMoviesPlaylist", "MelvanoTVShowsPlaylist",
                     "MelvanoPodcastPlaylist", "MelvanoFolderPlaylist", "MelvanoSmartPlaylist",
                     "MelvanoPlaylist", "MelvanoVideoPlaylist"):
            self.assertIn(kind, present)
        # The Quillo playlist is hidden; a saved one is not.
        self.assertNotIn("MelvanoQuilloPlaylist", present)
        names = [g["name"] for g in groups(root)]
        self.assertNotIn("Quillo", names)
        # Folders hold their playlists, at any depth.
        nested = [g for g in groups(root) if g["kind"] == "MelvanoFolderPlaylist"
                  and any(c["kind"] != "MelvanoFolderPlaylist" or c["children"] for c in g["children"])]
        self.assertTrue(nested, "a folder with a playlist in it")
        for folder in nested:
            for child in folder["children"]:
                self.assertEqual(child["parentID"], folder["id"])
        # Podcasts are split into subscriptions, which together hold its episodes.
        podcasts = next(g for g in root["children"] if g["kind"] == "MelvanoPodcastPlaylist")
        self.assertGreaterEqual(len(podcasts["children"]), 2)
        inside = [o for c in podcasts["children"] for o in c["objects"]]
        self.assertEqual(sorted(inside), sorted(podcasts["objects"]))
        # The movie tree.
        self.assertIsNotNone(doc["movies"])
        self.assertIn("MelvanoMoviesPlaylist", kinds(doc["movies"]))
        for o in doc["objects"].values():
            if o["mediaType"] == 3 and o["resolution"] is not None:
                self.assertGreater(o["resolution"][0], 0)

    def test_default_command_shows_the_example_without_a_library(self):
        r = run(self.scratch, "--json")
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn("showing the example library", r.stderr.decode())
        self.assertIsNotNone(json.loads(r.stdout)["root"])

    def test_outline_depth_and_objects(self):
        def outline(*args):
            r = run(self.scratch, "tree", "--library", EXAMPLE, *args)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            return r.stdout.decode().splitlines()

        def indent(line):
            return len(line) - len(line.lstrip(" "))

        full = outline()
        self.assertTrue(any(indent(l) == 4 for l in full), "a nested playlist")
        self.assertTrue(full[0].startswith("Melvano  [MelvanoRootGroup, "), full[0])
        top = [l for l in outline("--depth", "0") if l]
        self.assertEqual(len(top), 2, "the root and the movie root")
        self.assertTrue(all(indent(l) == 0 for l in top))
        one = outline("--depth=1")
        self.assertEqual(max(indent(l) for l in one if l), 2)
        self.assertLess(len(one), len(full))
        with_objects = outline("--objects")
        self.assertTrue(any(l.lstrip().startswith("- Northern Lights") for l in with_objects))
        self.assertGreater(len(with_objects), len(full))

    def test_generated_libraries(self):
        if not MAKE_LIBRARY:
            self.skipTest("make-library not found")
        cases = [
            ("plain", [], None),
            ("hidden podcasts", ["--hide-podcasts"], "MelvanoPodcastPlaylist"),
            ("hidden quillo", ["--hide-quillo"], "MelvanoQuilloPlaylist"),
            ("named entities", ["--entities", "named"], None),
        ]
        for name, options, hidden in cases:
            with self.subTest(name):
                lib = make_library(self.scratch.path(name.replace(" ", "-") + ".xml"), *options)
                doc, _ = self.tree_json("--library", lib)
                self.assert_document_shape(doc)
                self.assertIsNotNone(doc["root"])
                self.assertGreater(len(doc["objects"]), 100)
                if hidden:
                    self.assertNotIn(hidden, kinds(doc["root"]))


class DamagedLibraryTest(Fixture):
    """No tree: exit 1, one line on stderr that says why, and with --json a document
    whose root is null."""

    def cases(self):
        s = self.scratch
        yield "missing", s.path("nowhere.xml"), "the library cannot be found"
        yield "malformed", s.write("malformed.xml",
                                   '<?xml version="1.0"?>\n<plist version="1.0">\n<dict>\n'
                                   '  <key>Tracks</key>\n  <dict>\n  </array>\n</dict>\n</plist>\n'), LINE_COLUMN
        yield "no playlist", s.write("empty.xml",
                                     '<plist version="1.0"><dict><key>Major Version</key><integer>1</integer>'
                                     '<key>Tracks</key><dict/></dict></plist>'), "holds no playlist"
        yield "array root", s.write("array.xml", '<plist version="1.0"><array><string>x</string></array></plist>'), \
            "not a library"
        yield "garbage", s.write("garbage.xml", bytes(range(256)) * 8), "cannot read"
        yield "empty file", s.write("zero.xml", b""), "cannot read"
        if MAKE_LIBRARY:
            whole = read_bytes(make_library(s.path("whole.xml"), tracks=200))
            yield "truncated", s.write("truncated.xml", whole[: len(whole) * 2 // 3]), LINE_COLUMN

    def test_damaged_libraries(self):
        for name, path, why in self.cases():
            with self.subTest(name):
                doc, stderr = self.tree_json("--library", path, code=1)
                self.assertIsNone(doc["root"])
                self.assertIsNone(doc["movies"])
                self.assertEqual(doc["objects"], {})
                line = self.assert_one_error_line(stderr, "ovbrowse tree: ")
                self.assertIn(os.path.basename(path), line)
                if isinstance(why, str):
                    self.assertIn(why, line)
                else:
                    self.assertRegex(line, why)
                r = run(self.scratch, "tree", "--library", path)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stdout, b"")

    def test_missing_bundle(self):
        env = self.scratch.env()
        env["OV_PLUGINS_DIR"] = self.scratch.path("no-plugins")
        r = subprocess.run([ovbrowse(), "tree", "--library", EXAMPLE], env=env, capture_output=True,
                           timeout=RUN_LIMIT)
        self.assertEqual(r.returncode, 1)
        self.assert_one_error_line(r.stderr.decode(), "ovbrowse: cannot load the plug-in from ")


class UsageTest(Fixture):
    def test_usage_errors_exit_2(self):
        cases = [
            ["--bogus"], ["tree", "--depth"], ["tree", "--depth", "x"], ["tree", "--depth", "-1"],
            ["tree", "--library"], ["tree", "extra"], ["info", "--objects"], ["info", "--depth", "1"],
            ["nosuch"], ["help", "nosuch"], ["watch", "--json=1"],
        ]
        for args in cases:
            with self.subTest(" ".join(args)):
                r = run(self.scratch, *args)
                self.assertEqual(r.returncode, 2, r.stderr.decode())
                self.assertEqual(r.stdout, b"")
                self.assert_one_error_line(r.stderr.decode(), "ovbrowse")

    def test_help_goes_to_stdout(self):
        for args in (["--help"], ["help"], ["tree", "--help"], ["help", "watch"], ["info", "-h"]):
            with self.subTest(" ".join(args)):
                r = run(self.scratch, *args)
                self.assertEqual(r.returncode, 0)
                self.assertIn(b"Usage: ovbrowse", r.stdout)
                self.assertEqual(r.stderr, b"")


class WatchTest(Fixture):
    def start(self, library):
        p = subprocess.Popen([ovbrowse(), "watch", "--json", "--library", library], env=self.scratch.env(),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(self.stop, p)
        return p

    def stop(self, p):
        if p.poll() is None:
            p.kill()
            p.wait()
        for f in (p.stdout, p.stderr):
            if f and not f.closed:
                f.close()

    def read_line(self, p, buffer):
        """The next line of p's output within LINE_LIMIT seconds."""
        deadline = time.monotonic() + LINE_LIMIT
        with selectors.DefaultSelector() as sel:
            sel.register(p.stdout, selectors.EVENT_READ)
            while b"\n" not in buffer[0]:
                left = deadline - time.monotonic()
                self.assertGreater(left, 0, "no line within %g s" % LINE_LIMIT)
                if sel.select(left):
                    chunk = os.read(p.stdout.fileno(), 1 << 20)
                    if not chunk:
                        self.fail("ovbrowse watch ended early: %s" % p.stderr.read().decode())
                    buffer[0] += chunk
        line, buffer[0] = buffer[0].split(b"\n", 1)
        return json.loads(line)

    def replace_by_rename(self, path, data):
        fresh = path + ".new"
        with open(fresh, "wb") as f:
            f.write(data)
        os.rename(fresh, path)

    def test_prints_a_new_tree_after_a_rename_and_ends_on_sigterm(self):
        original = read_bytes(EXAMPLE)
        lib = self.scratch.write("Library.xml", original)
        p = self.start(lib)
        buffer = [b""]
        first = self.read_line(p, buffer)
        self.assertIsNotNone(first["root"])
        self.assertIn("Favourites", [g["name"] for g in groups(first["root"])])
        self.replace_by_rename(lib, original.replace(b"<string>Favourites</string>", b"<string>Best Of</string>"))
        second = self.read_line(p, buffer)
        names = [g["name"] for g in groups(second["root"])]
        self.assertIn("Best Of", names)
        self.assertNotIn("Favourites", names)
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=RUN_LIMIT), 0)
        self.assertIn("library changed: reloading", p.stderr.read().decode())

    def test_ends_when_stdout_is_closed(self):
        p = self.start(EXAMPLE)
        self.read_line(p, [b""])
        p.stdout.close()
        self.assertEqual(p.wait(timeout=RUN_LIMIT), 0)

    def test_ends_on_sigint(self):
        p = self.start(EXAMPLE)
        self.read_line(p, [b""])
        p.send_signal(signal.SIGINT)
        self.assertEqual(p.wait(timeout=RUN_LIMIT), 0)


def main():
    global BIN, EXAMPLE, MAKE_LIBRARY
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--example", default=os.path.join(here, "..", "..", "examples", "Library.xml"))
    parser.add_argument("--make-library", default=os.path.join(here, "..", "..", "..", "shared", "tools",
                                                               "make-library"))
    args, rest = parser.parse_known_args()
    BIN = os.path.abspath(args.bin)
    EXAMPLE = os.path.abspath(args.example)
    MAKE_LIBRARY = os.path.abspath(args.make_library) if os.path.exists(args.make_library) else None
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
