#!/usr/bin/env python3
#===- test_ovbrowse.py - ovbrowse info, tree and watch on real and damaged libraries ---===#
"""Runs the built ovbrowse against the example library, generated libraries and damaged
files, the way a user or a script runs it.

  test_ovbrowse.py --bin BUILD/bin [--example PATH] [--make-library PATH] [unittest args]
"""

import argparse
import json
import os
import plistlib
import re
import selectors
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import unittest

BIN = None
EXAMPLE = None
MAKE_LIBRARY = None
LINE_LIMIT = 20.0  # seconds to wait for one line of ovbrowse watch
RUN_LIMIT = 300.0

DATE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
LINE_COLUMN = re.compile(r"line \d+, column \d+")
TRACK_FACTS = {"artist", "albumArtist", "album", "genre", "composer", "year", "trackNumber", "discNumber",
               "rating", "playCount", "dateAdded", "size", "kind"}
EVENT = re.compile(r"^ovbrowse watch: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$")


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
        self.assertEqual(list(doc)[0], "format")
        self.assertEqual(doc["format"], "ovbrowse/1")
        self.assertEqual(set(doc), {"format", "version", "musicFolder", "root", "movies", "objects"})
        self.assertEqual(set(doc["version"]), {"string", "major"})
        self.assertIsInstance(doc["version"]["major"], int)
        for tree in (doc["root"], doc["movies"]):
            for g in groups(tree):
                keys = {"kind", "name", "id", "parentID", "icon", "objects", "children"}
                if g.get("repeated"):
                    keys.add("repeated")
                    self.assertEqual(g["children"], [])
                self.assertEqual(set(g), keys)
                for oid in g["objects"]:
                    self.assertIn(oid, doc["objects"], "every listed object is in the table")
        for oid, o in doc["objects"].items():
            host_keys = {"mediaType", "type", "name", "url", "duration", "resolution", "modified", "icon"}
            self.assertEqual(set(o) & host_keys, host_keys)
            self.assertLessEqual(set(o) - host_keys, TRACK_FACTS)
            self.assertIn(o["mediaType"], (1, 3))
            self.assertEqual(o["type"], {1: "audio", 3: "video"}[o["mediaType"]])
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
        r = run(self.scratch)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn("showing the example library", r.stderr.decode())
        self.assertTrue(r.stdout.startswith(b"Library\nMelvano  [library, "), r.stdout[:200])
        # A script asking for JSON gets no stand-in for the library it did not name.
        r = run(self.scratch, "--json")
        self.assertEqual(r.returncode, 1)
        self.assertIsNone(json.loads(r.stdout)["root"])

    def test_outline_depth_and_objects(self):
        def outline(*args):
            r = run(self.scratch, "tree", "--library", EXAMPLE, *args)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            return r.stdout.decode().splitlines()

        def indent(line):
            return len(line) - len(line.lstrip(" "))

        full = outline()
        self.assertTrue(any(indent(l) == 4 for l in full), "a nested playlist")
        self.assertEqual(full[0], "Library")
        self.assertTrue(full[1].startswith("Melvano  [library, "), full[1])
        for line, kind in (("  Mixtapes  [", "folder"), ("  Recently Added  [", "smart playlist"),
                           ("  Podcasts  [", "podcasts")):
            self.assertIn(line + kind + ", ", "\n".join(full))
        top = [l for l in outline("--depth", "0") if l]
        self.assertEqual(top[0::2], ["Library", "Movies"])
        self.assertTrue(top[1].startswith("Melvano  [library, ") and top[3].startswith("Melvano  [playlist, "), top)
        self.assertEqual(len(top), 4, "each root under its heading")
        self.assertTrue(all(indent(l) == 0 for l in top))
        kinds = outline("--kinds")
        self.assertEqual(len(kinds), len(full))
        self.assertTrue(kinds[1].startswith("Melvano  [MelvanoRootGroup, "), kinds[1])
        self.assertIn("  Mixtapes  [MelvanoFolderPlaylist, ", "\n".join(kinds))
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


def small_library(playlists, videos=(2, 3), fmt=plistlib.FMT_XML):
    """A library of three tracks (1 a song; 2 and 3 videos, unless videos says otherwise)
    whose master playlist holds them all, followed by the given playlists, each given as
    (name, persistent ID, track IDs, extra keys)."""
    tracks = {}
    for i in (1, 2, 3):
        t = {"Track ID": i, "Name": "T%d" % i, "Location": "file:///music/t%d.m4v" % i, "Total Time": 1000}
        if i in videos:
            t["Has Video"] = True
        tracks[str(i)] = t

    def playlist(number, name, pid, items, extra):
        return {"Name": name, "Playlist ID": number, "Playlist Persistent ID": pid, "All Items": True,
                "Playlist Items": [{"Track ID": t} for t in items], **extra}

    lists = [playlist(1, "Library", "0000000000000001", [1, 2, 3], {"Master": True})]
    lists += [playlist(n, *p) for n, p in enumerate(playlists, start=2)]
    return plistlib.dumps({"Major Version": 1, "Minor Version": 1, "Application Version": "12.9.5.5",
                           "Music Folder": "file:///music/", "Tracks": tracks, "Playlists": lists}, fmt=fmt)


class LargeTreeTest(Fixture):
    def test_json_lists_each_groups_objects_as_the_outline_does(self):
        """A library large enough that the writer formats its groups' lists ahead, in
        pieces, on several threads: every list, in every place, against the outline's."""
        library = make_library(self.scratch.path("large.xml"), tracks=40000)
        doc, _ = self.tree_json("--library", library)
        lists = []

        def walk(group):
            lists.append(group["objects"])
            for child in group["children"]:
                walk(child)
        for tree in (doc["root"], doc["movies"]):
            if tree is not None:
                walk(tree)
        self.assertGreater(max(len(l) for l in lists), 16384 * 2, "a list of several pieces")

        r = run(self.scratch, "tree", "--objects", "--library", library)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        outline = []
        for line in r.stdout.decode().splitlines():
            if line in ("Library", "Movies", ""):
                continue
            if line.lstrip().startswith("- "):
                outline[-1].append(line.rsplit("  (", 1)[1].rstrip(")"))
            else:
                outline.append([])
        self.assertEqual(outline, lists)


class RepeatedGroupTest(Fixture):
    """Every group at every place where it stands, as the host shows the tree."""

    def places(self, tree, name):
        return [g for g in groups(tree) if g["name"] == name]

    def test_a_video_playlist_at_the_top_and_in_its_folder(self):
        lib = self.scratch.write("video.xml", small_library([
            ("Watch", "00000000000000F1", [2, 3], {"Folder": True}),
            ("Clips", "00000000000000C1", [2], {"Parent Persistent ID": "00000000000000F1", "Videos": True}),
        ]))
        doc, _ = self.tree_json("--library", lib)
        self.assert_document_shape(doc)
        movies = doc["movies"]
        self.assertEqual([g["name"] for g in movies["children"]], ["Clips", "Watch"])
        self.assertEqual([g["name"] for g in movies["children"][1]["children"]], ["Clips"])
        self.assertEqual([g["objects"] for g in self.places(movies, "Clips")], [["2"], ["2"]])
        self.assertFalse(any(g.get("repeated") for g in groups(movies)))
        self.assertEqual(sorted(doc["objects"]), ["1", "2", "3"])
        outline = run(self.scratch, "tree", "--library", lib).stdout.decode()
        self.assertEqual(outline.count("Clips  [videos, 1 object]\n"), 3, outline)

    def test_two_folders_with_one_id_share_their_children(self):
        lib = self.scratch.write("same-id.xml", small_library([
            ("A", "00000000000000F1", [1], {"Folder": True}),
            ("B", "00000000000000F1", [1], {"Folder": True}),
            ("Child", "00000000000000C1", [1], {"Parent Persistent ID": "00000000000000F1"}),
        ], videos=()))
        doc, _ = self.tree_json("--library", lib)
        self.assert_document_shape(doc)
        folders = {g["name"]: g for g in doc["root"]["children"]}
        self.assertEqual([c["name"] for c in folders["A"]["children"]], ["Child"])
        self.assertEqual(folders["A"]["children"], folders["B"]["children"])
        self.assertEqual(sorted(doc["objects"]), ["1", "2", "3"], "each object once")

    def test_forty_levels_of_same_id_folders_give_a_bounded_output(self):
        levels = []
        for k in range(40):
            parent = {"Parent Persistent ID": "%016X" % (0x100 + k - 1)} if k else {}
            for side in "ab":
                levels.append(("L%d%s" % (k, side), "%016X" % (0x100 + k), [1], {"Folder": True, **parent}))
        lib = self.scratch.write("exponential.xml", small_library(levels, videos=()))
        doc, _ = self.tree_json("--library", lib)
        self.assert_document_shape(doc)
        written = list(groups(doc["root"]))
        distinct = 1 + len(levels)
        self.assertLessEqual(len(written), 4 * distinct + 10000 + 2 * distinct)
        self.assertGreater(len(written), 4 * distinct + 10000, "every place up to the bound")
        self.assertTrue(any(g.get("repeated") for g in written))
        self.assertEqual({g["name"] for g in written} - {"Melvano"}, {name for name, *_ in levels})
        r = run(self.scratch, "tree", "--library", lib)
        self.assertEqual(r.returncode, 0)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(lines[0], "Library")
        lines = lines[1:]
        self.assertEqual(len(lines), len(written))
        self.assertEqual(sum(l.endswith(" (repeated)") for l in lines), sum(1 for g in written if g.get("repeated")))


class DeepChainTest(Fixture):
    """Folders nested 100,000 deep, as damaged or hostile data may nest them: loaded,
    written and read back from a pasteboard file without running out of stack or memory."""

    DEPTH = 100000

    def chain(self, reverse):
        order = range(self.DEPTH - 1, -1, -1) if reverse else range(self.DEPTH)
        return small_library([("F%d" % i, "%016X" % (0x1000000 + i), [],
                               {"Folder": True, **({"Parent Persistent ID": "%016X" % (0x1000000 + i - 1)} if i else {})})
                              for i in order], videos=())

    def assert_chain_written(self, r):
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        # Python's own JSON reader recurses: the shape is checked in the text.
        text = r.stdout.decode()
        self.assertEqual(text.count('"kind":"MelvanoFolderPlaylist"'), self.DEPTH)
        self.assertEqual(text.count("]}"), text.count('"children":['), "every group closed")
        self.assertIn('"name":"F%d"' % (self.DEPTH - 1), text)
        self.assertTrue(text.endswith("}}\n"))
        return text

    def test_a_chain_loads_writes_and_pastes(self):
        for reverse in (False, True):
            with self.subTest(deepest_first=reverse):
                lib = self.scratch.write("chain.xml", self.chain(reverse))
                self.assert_chain_written(run(self.scratch, "tree", "--json", "--library", lib))
                outline = run(self.scratch, "tree", "--library", lib)
                self.assertEqual(outline.returncode, 0, outline.stderr.decode())
                lines = outline.stdout.decode().splitlines()
                self.assertEqual(lines[0], "Library")
                self.assertEqual(len(lines), 2 + self.DEPTH)
                self.assertEqual(lines[65], " " * 128 + "F63  [folder, 0 objects]")
                self.assertEqual(lines[-1], " " * 128 + "[depth %d] F%d  [folder, 0 objects]"
                                 % (self.DEPTH, self.DEPTH - 1))
                board = self.scratch.write("chain.pasteboard", plistlib.dumps(
                    {"application/x-melvano-library+xml": read_bytes(lib)}, fmt=plistlib.FMT_XML))
                self.assert_chain_written(run(self.scratch, "paste", board, "--json"))
                pasted = run(self.scratch, "paste", board)
                self.assertEqual(pasted.returncode, 0, pasted.stderr.decode())
                self.assertTrue(pasted.stdout.decode().endswith(
                    "[depth %d] F%d  [folder, 0 objects]\n" % (self.DEPTH, self.DEPTH - 1)))


class PreferencesTest(Fixture):
    """Without --library: the shared preferences as the plug-in reads them, and what
    ovbrowse says when they name no usable library."""

    def shared(self):
        return os.path.join(self.scratch.prefs, "org.tavros.shared.plist")

    def write_entry(self, *entries, other=True):
        value = {"Other": "kept"} if other else {}
        value["MelvanoRecentDatabases"] = list(entries)
        with open(self.shared(), "wb") as f:
            f.write(plistlib.dumps(value))

    def test_broken_preferences_are_told_and_never_papered_over(self):
        folder = self.scratch.path("My Music")
        os.mkdir(folder)
        lib = os.path.join(folder, "My Library.xml")
        shutil.copy(EXAMPLE, lib)
        encoded = "file://" + urllib.parse.quote(lib)
        prefs = self.shared()
        cases = [
            # name, how to make the preferences, exit without --json, the error line's text
            ("missing file", lambda: None, 0, "the preferences file %s does not exist" % prefs),
            ("malformed", lambda: self.scratch.write(prefs, "<plist><dict><key>x</key></plist>"), 1,
             re.compile(re.escape(prefs) + r": line \d+, column \d+: ")),
            ("key absent", lambda: self.scratch.write(prefs, plistlib.dumps({"Other": 1})), 1,
             "%s has no MelvanoRecentDatabases list" % prefs),
            ("a plain path", lambda: self.write_entry(lib), 1, "is not a file URL; write " + encoded),
            ("a raw space", lambda: self.write_entry("file://" + lib), 1, "is not a file URL; write " + encoded),
            ("not a file URL", lambda: self.write_entry("http://example.com/Library.xml"), 1, "is not a file URL"),
            ("a file URL to a folder", lambda: self.write_entry("file://" + urllib.parse.quote(folder)), 1,
             "%s: not a regular file: a folder" % folder),
            ("good", lambda: self.write_entry(encoded, "file:///elsewhere.xml"), 0, None),
        ]
        for name, make, plain_code, why in cases:
            with self.subTest(name):
                if os.path.exists(prefs):
                    os.remove(prefs)
                make()
                doc, stderr = self.tree_json(code=0 if why is None else 1)
                if why is None:
                    self.assertEqual(stderr, "")
                    self.assertIn("Favourites", [g["name"] for g in groups(doc["root"])])
                    continue
                self.assertIsNone(doc["root"], "no fallback with --json")
                line = self.assert_one_error_line(stderr, "ovbrowse tree: ")
                # A folder is named as the library; it gives no tree.
                code = "no-tree" if name == "a file URL to a folder" else "no-library"
                self.assertEqual(doc["error"], {"code": code, "message": line[len("ovbrowse tree: "):]})
                if isinstance(why, str):
                    self.assertIn(why, line)
                else:
                    self.assertRegex(line, why)
                r = run(self.scratch, "tree", "--depth", "0")
                self.assertEqual(r.returncode, plain_code, r.stderr)
                if plain_code == 0:
                    self.assertIn(b"showing the example library", r.stderr, "only a missing file shows it")

    def test_info_names_the_preferences_file_and_its_entry(self):
        self.write_entry("file:///nowhere/Library.xml")
        r = run(self.scratch, "info", "--json")
        self.assertEqual(r.returncode, 0, r.stderr)
        info = json.loads(r.stdout)
        self.assertEqual(info["preferencesFile"], self.shared())
        self.assertEqual(info["preferencesEntry"], "file:///nowhere/Library.xml")
        self.assertIn("does not exist", info["preferencesProblem"])

    def test_library_set_writes_an_encoded_url_and_keeps_the_other_keys(self):
        lib = self.scratch.write("a b#c.xml", read_bytes(EXAMPLE))
        self.write_entry("file:///old.xml")
        r = run(self.scratch, "library", "set", lib)
        self.assertEqual(r.returncode, 0, r.stderr)
        value = plistlib.loads(read_bytes(self.shared()))
        self.assertEqual(value["Other"], "kept")
        self.assertEqual(value["MelvanoRecentDatabases"], ["file://" + urllib.parse.quote(lib)])
        r = run(self.scratch, "library", "show")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(("library:     %s\n" % lib).encode(), r.stdout)
        doc, _ = self.tree_json()
        self.assertIsNotNone(doc["root"])
        for bad, why in ((self.scratch.path("none.xml"), "No such file"), (self.scratch.dir, "is a folder")):
            with self.subTest(why):
                r = run(self.scratch, "library", "set", bad)
                self.assertEqual(r.returncode, 1)
                self.assertIn(why, self.assert_one_error_line(r.stderr.decode(), "ovbrowse library set: "))
        self.scratch.write(self.shared(), "<plist><dict>")
        r = run(self.scratch, "library", "set", lib)
        self.assertEqual(r.returncode, 1, "a damaged file is not rewritten")
        self.assertEqual(read_bytes(self.shared()), b"<plist><dict>")

    def test_library_set_writes_through_a_linked_preferences_file(self):
        lib = self.scratch.write("Library.xml", read_bytes(EXAMPLE))
        real = self.scratch.path("dotfiles.plist")
        with open(real, "wb") as f:
            f.write(plistlib.dumps({"Other": "kept"}))
        os.chmod(real, 0o600)
        os.symlink(real, self.shared())
        r = run(self.scratch, "library", "set", lib)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.islink(self.shared()), "the link is kept")
        self.assertEqual(os.stat(real).st_mode & 0o7777, 0o600)
        value = plistlib.loads(read_bytes(real))
        self.assertEqual(value, {"Other": "kept", "MelvanoRecentDatabases": ["file://" + urllib.parse.quote(lib)]})


class CleanupTest(Fixture):
    """The private preferences of --library leave nothing in the temporary folder, on
    whatever path the process ends."""

    def env(self):
        env = self.scratch.env()
        env["TMPDIR"] = self.tmp
        return env

    def setUp(self):
        super().setUp()
        self.tmp = self.scratch.path("tmp")
        os.mkdir(self.tmp)

    def assert_nothing_left(self):
        self.assertEqual(os.listdir(self.tmp), [])

    def test_every_way_of_ending_leaves_the_temporary_folder_empty(self):
        big = self.scratch.path("big.xml")
        if MAKE_LIBRARY:
            make_library(big, tracks=20000)
        else:
            shutil.copy(EXAMPLE, big)
        ends = [
            ("tree", ["tree", "--library", EXAMPLE], None),
            ("tree --json of a missing library", ["tree", "--json", "--library", self.scratch.path("none.xml")], None),
            ("info", ["info", "--library", EXAMPLE], None),
            ("tree into a closed pipe", ["tree", "--json", "--library", big], "close"),
            ("tree ended by SIGTERM", ["tree", "--library", big], signal.SIGTERM),
            ("tree ended by SIGINT", ["tree", "--library", big], signal.SIGINT),
            ("tree ended by SIGHUP", ["tree", "--library", big], signal.SIGHUP),
            ("watch ended by SIGTERM", ["watch", "--library", EXAMPLE], signal.SIGTERM),
            ("watch ended by SIGINT", ["watch", "--library", EXAMPLE], signal.SIGINT),
            ("watch into a closed pipe", ["watch", "--library", EXAMPLE], "close"),
        ]
        for name, args, end in ends:
            with self.subTest(name):
                p = subprocess.Popen([ovbrowse(), *args], env=self.env(), stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
                if end == "close":
                    p.stdout.read(1)
                    p.stdout.close()
                elif end is not None:
                    if args[0] == "watch":
                        p.stdout.readline()  # the first tree: running and watching
                    p.send_signal(end)
                    p.stdout.read()
                    p.stdout.close()
                else:
                    p.stdout.read()
                    p.stdout.close()
                p.wait(timeout=RUN_LIMIT)
                self.assert_nothing_left()


class TerminalSafeTest(Fixture):
    def test_the_outline_escapes_control_and_bidirectional_characters(self):
        names = {"two\nlines": "two\\nlines", "evil\u202etxt.exe": "evil\\u202etxt.exe",
                 "bell\x07 esc\x1b[31m": "bell\\u0007 esc\\u001b[31m", "caf\u00e9 \u2014 ok": "caf\u00e9 \u2014 ok"}
        lib = self.scratch.write("names.xml", small_library(
            [(name, "%016X" % (0xA0 + i), [1], {}) for i, name in enumerate(names)], videos=(),
            fmt=plistlib.FMT_BINARY))
        r = run(self.scratch, "tree", "--objects", "--library", lib)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.decode().splitlines()
        for raw, shown in names.items():
            with self.subTest(shown):
                self.assertIn("  %s  [playlist, 1 object]" % shown, lines)
        for line in lines:
            self.assertFalse(any(ord(c) < 0x20 or 0x202A <= ord(c) <= 0x202E for c in line), repr(line))
        doc, _ = self.tree_json("--library", lib)
        self.assertEqual({g["name"] for g in doc["root"]["children"]}, set(names), "JSON keeps the names as they are")

    def test_search_escapes_them_in_its_columns(self):
        library = plistlib.loads(small_library([], videos=()))
        library["Tracks"]["1"]["Name"] = "evil\u202etxt.exe\x07"
        lib = self.scratch.write("names.bplist", plistlib.dumps(library, fmt=plistlib.FMT_BINARY))
        r = run(self.scratch, "search", "evil", "--library", lib)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode(), "1\tevil\\u202etxt.exe\\u0007\t\t\n")


class JsonTextTest(Fixture):
    def test_each_special_character_is_escaped_at_every_offset(self):
        # Texts are checked for escaping several bytes at a time: put each character that
        # needs it, and its plain neighbours, at every offset of texts up to 19 bytes.
        specials = ['"', "\\", "\x00", "\x01", "\x1f", "\n", "\x7f", "\u00e9", "\u2028", "!", "#", "[", "]", " ", "~"]
        names = ["a" * at + c + "b" * (18 - at - len(c.encode())) for c in specials for at in range(0, 18)]
        names += ["x" * n for n in range(0, 20)]
        lib = self.scratch.write("texts.bplist", small_library(
            [(name, "%016X" % (0x100 + i), [1], {}) for i, name in enumerate(names)], videos=(),
            fmt=plistlib.FMT_BINARY))
        r = run(self.scratch, "tree", "--json", "--library", lib)
        self.assertEqual(r.returncode, 0, r.stderr)
        text = r.stdout.decode()
        shown = [g["name"] for g in json.loads(text)["root"]["children"]]
        self.assertEqual(sorted(shown), sorted(names))
        for name in names:
            with self.subTest(name=name):
                self.assertIn('"name":%s,' % json.dumps(name, ensure_ascii=False), text)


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
                self.assertEqual(doc["error"], {"code": "no-tree", "message": line[len("ovbrowse tree: "):]})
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
        for command in (["tree"], ["watch"], ["search", "x"], ["info"]):
            with self.subTest(command=command):
                r = subprocess.run([ovbrowse(), *command, "--json", "--library", EXAMPLE], env=env,
                                   capture_output=True, timeout=RUN_LIMIT)
                self.assertEqual(r.returncode, 1)
                line = self.assert_one_error_line(r.stderr.decode(), "ovbrowse: cannot load the plug-in from ")
                self.assertEqual(json.loads(r.stdout)["error"], {"code": "no-plugin",
                                                                  "message": line[len("ovbrowse: "):]})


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

    def test_version_help_and_suggestions_as_git_gives_them(self):
        for args in (["--version"], ["tree", "--version"], ["watch", "--version"], ["info", "--version"]):
            with self.subTest(" ".join(args)):
                r = run(self.scratch, *args)
                self.assertEqual(r.returncode, 0)
                self.assertRegex(r.stdout.decode(), r"^ovbrowse 0\.\d+\.\d+\n$")
        for command in ("tree", "watch", "info", "library", "menu", "open", "reveal", "search", "copy", "paste"):
            with self.subTest("help " + command):
                self.assertEqual(run(self.scratch, "help", command).stdout, run(self.scratch, command, "--help").stdout)
        r = run(self.scratch, "tre")
        self.assertEqual(r.returncode, 2)
        self.assertIn("did you mean 'tree'?", r.stderr.decode())
        # A global option before the command, as git takes them; "--" ends the options.
        r = run(self.scratch, "--library", EXAMPLE, "info", "--json")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(os.path.realpath(json.loads(r.stdout)["library"]), os.path.realpath(EXAMPLE))
        r = run(self.scratch, "tree", "--", "--json")
        self.assertEqual(r.returncode, 2)
        self.assertIn("unexpected argument --json", r.stderr.decode())

    def test_a_usage_error_names_the_command_that_was_typed(self):
        cases = [
            # Quoted together by mistake: an error of the global options, not of the default command.
            (["--map /x=y artwork 1051"],
             "ovbrowse: '--map /x=y artwork 1051' is one argument, not an option (try ovbrowse --help)"),
            (["--bogus", "artwork", "1051"], "ovbrowse: unknown option --bogus (try ovbrowse --help)"),
            (["--depth", "x"], "ovbrowse: --depth needs a whole number of at least 0, not 'x' (try ovbrowse --help)"),
            (["tree", "--depth", "x"], "ovbrowse tree: --depth needs a whole number of at least 0, not 'x'"),
            (["tree", "--map", "/a=/b"], "ovbrowse tree: --map is not an option of tree (try ovbrowse tree --help)"),
            (["--map", "/a=/b", "library", "show"], "ovbrowse library: --map is not an option of library"),
            (["library", "--library", EXAMPLE, "show"], "ovbrowse library: --library is not an option of library"),
            (["artwork", "--bogus", "1"], "ovbrowse artwork: unknown option --bogus"),
        ]
        for args, line in cases:
            with self.subTest(" ".join(args)):
                r = run(self.scratch, *args)
                self.assertEqual((r.returncode, r.stdout), (2, b""), r.stderr)
                self.assertTrue(self.assert_one_error_line(r.stderr.decode(), "ovbrowse").startswith(line), r.stderr)

    def test_each_help_lists_the_options_its_command_takes(self):
        listed = {}
        for command in ("tree", "watch", "info", "library", "menu", "open", "reveal", "search", "copy", "paste",
                        "ls", "show", "export", "artwork", "serve"):
            help_text = run(self.scratch, command, "--help").stdout.decode()
            listed[command] = set(re.findall(r"(?m)^  (?:-\w, |    )--([\w-]+)", help_text))
        self.assertEqual({c for c, options in listed.items() if "map" in options},
                         {"reveal", "artwork", "export", "serve"})
        self.assertEqual({c for c, options in listed.items() if "library" not in options}, {"library"})
        self.assertEqual(listed["tree"], {"json", "depth", "objects", "kinds", "library", "help", "version"})
        self.assertEqual(listed["search"], {"in", "limit", "json", "fields", "library", "help", "version"})
        self.assertEqual(listed["ls"], {"json", "json-lines", "fields", "library", "help", "version"})
        # What a help leaves out the command refuses, whatever side of the command it is given on.
        for command, options in listed.items():
            for option, value in (("map", "/a=/b"), ("library", EXAMPLE), ("kinds", None), ("dry-run", None)):
                if option in options:
                    continue
                given = ["--" + option] + ([value] if value else [])
                for args in ([command, *given], given + [command]) if value else ([command, *given],):
                    with self.subTest(args=args):
                        r = run(self.scratch, *args)
                        self.assertEqual(r.returncode, 2, r.stderr)

    def test_help_goes_to_stdout(self):
        for args in (["--help"], ["help"], ["tree", "--help"], ["help", "watch"], ["info", "-h"]):
            with self.subTest(" ".join(args)):
                r = run(self.scratch, *args)
                self.assertEqual(r.returncode, 0)
                self.assertTrue(r.stdout.startswith(b"usage: ovbrowse"), r.stdout)
                self.assertEqual(r.stderr, b"")


# The HTTP server and what comes with it: TLS, compression, cryptography.
SERVER_LIBRARIES = ("libmicrohttpd", "libgnutls", "libssl", "libcrypto", "libbrotli", "libgcrypt")


def server_libraries_in(names):
    return sorted({n for n in names for lib in SERVER_LIBRARIES if os.path.basename(n).startswith(lib + ".")})


def mapped_files(pid):
    with open("/proc/%d/maps" % pid) as f:
        return {fields[5] for fields in (line.split() for line in f) if len(fields) > 5}


class ServerLibrariesTest(Fixture):
    """Only serve loads the server's libraries; every other command starts without them."""

    def test_commands_that_do_not_serve_load_none_of_the_servers_libraries(self):
        for args in (["--version"], ["tree", "--json", "--library", EXAMPLE], ["info", "--library", EXAMPLE]):
            with self.subTest(args[0]):
                env = self.scratch.env()
                env["LD_DEBUG"] = "files"
                r = subprocess.run([ovbrowse(), *args], env=env, capture_output=True, timeout=RUN_LIMIT)
                self.assertEqual(r.returncode, 0, r.stderr.decode()[-2000:])
                loaded = re.findall(r"file=(\S+) \[\d+\];", r.stderr.decode())
                self.assertIn("libovhost.so", " ".join(loaded), "the loader's report is read")
                self.assertEqual(server_libraries_in(loaded), [])

    def test_watch_maps_none_of_them_and_serve_maps_its_server(self):
        for args, server in ((["watch", "--json"], False), (["serve"], True)):
            with self.subTest(args[0]):
                p = subprocess.Popen([ovbrowse(), *args, "--library", EXAMPLE], env=self.scratch.env(),
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                try:
                    self.assertTrue(p.stdout.readline(), "the first line: running")
                    mapped = server_libraries_in(mapped_files(p.pid))
                finally:
                    p.terminate()
                    p.stdout.close()
                    p.wait(timeout=RUN_LIMIT)
                if server:
                    self.assertIn("libmicrohttpd", " ".join(mapped))
                else:
                    self.assertEqual(mapped, [])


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

    def read_line(self, p, buffer, stream=None):
        """The next line of p's output (standard output, as JSON; or the text of the
        given stream) within LINE_LIMIT seconds."""
        f = stream or p.stdout
        deadline = time.monotonic() + LINE_LIMIT
        with selectors.DefaultSelector() as sel:
            sel.register(f, selectors.EVENT_READ)
            while b"\n" not in buffer[0]:
                left = deadline - time.monotonic()
                self.assertGreater(left, 0, "no line within %g s" % LINE_LIMIT)
                if sel.select(left):
                    chunk = os.read(f.fileno(), 1 << 20)
                    if not chunk:
                        self.fail("ovbrowse watch ended early")
                    buffer[0] += chunk
        line, buffer[0] = buffer[0].split(b"\n", 1)
        return line.decode() if stream else json.loads(line)

    def read_event(self, p, buffer):
        """The next event line on standard error, without its prefix and time."""
        line = self.read_line(p, buffer, p.stderr)
        m = EVENT.match(line)
        self.assertIsNotNone(m, line)
        return m.group(1)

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
        events = p.stderr.read().decode().splitlines()
        self.assertEqual([EVENT.match(l).group(1).split(":")[0] for l in events], ["reloading", "new tree"], events)

    def test_a_damaged_replacement_keeps_the_tree_and_a_good_one_recovers(self):
        original = read_bytes(EXAMPLE)
        lib = self.scratch.write("Library.xml", original)
        p = self.start(lib)
        out, err = [b""], [b""]
        first = self.read_line(p, out)
        self.replace_by_rename(lib, original[: len(original) // 2])
        self.assertEqual(self.read_event(p, err), "reloading")
        kept = self.read_event(p, err)
        self.assertTrue(kept.startswith("kept the last tree: "), kept)
        self.assertIn(lib, kept)
        self.assertRegex(kept, LINE_COLUMN)
        self.replace_by_rename(lib, original.replace(b"<string>Favourites</string>", b"<string>Best Of</string>"))
        self.assertEqual(self.read_event(p, err), "reloading")
        self.assertRegex(self.read_event(p, err), r"^new tree: \d+ groups, \d+ objects \(\d+ ms\)$")
        second = self.read_line(p, out)
        self.assertIn("Best Of", [g["name"] for g in groups(second["root"])])
        self.assertEqual(len(list(groups(second["root"]))), len(list(groups(first["root"]))))
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=RUN_LIMIT), 0)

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
