#===- test_grilo.py - grl-melvano in Grilo's own clients, beside ovbrowse ---===#
"""Usage: test_grilo.py --bin BUILD/bin --grilo BUILD/grilo-0.3 --plugins BUILD/PlugIns
                        --access-framework BUILD/Frameworks/MelvanoAccess.framework/
                        --example Library.xml --make-library TOOL --grl-python PYTHON

Runs under a private session bus (dbus-run-session) with a temporary HOME and XDG
folders. grl-launch-0.3 browses, searches and resolves; what it shows is checked
against ovbrowse tree --json and ovbrowse search --json on the same file. A Grilo
application written with GObject introspection (grl_client.py) pages, asks for the slow
thumbnail key, cancels and sees content-changed after the library is rewritten."""

import argparse
import csv
import json
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

ARGS = None
PATIENCE_S = 120


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True, timeout=120)


class Library:
    """A temporary HOME and XDG folders, and the environment naming a library."""

    def __init__(self, library):
        self.work = tempfile.mkdtemp(prefix="ovtest_grilo-")
        self.library = library
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("OV_", "XDG_", "GRL_"))}
        self.env.update(HOME=self.work, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                        XDG_CACHE_HOME=os.path.join(self.work, "cache"), XDG_DATA_HOME=os.path.join(self.work, "data"),
                        GRL_PLUGIN_PATH=ARGS.grilo, OV_PLUGINS_DIR=ARGS.plugins, GRL_MELVANO_LIBRARY=library,
                        # Beside the build's programs, not beside Grilo's clients.
                        OV_MELVANO_ACCESS_FRAMEWORK=ARGS.access_framework)
        self.config = os.path.join(self.work, "grilo.ini")
        with open(self.config, "w", encoding="utf-8") as f:
            f.write("[grl-melvano]\nlibrary-path=%s\n" % library)

    def close(self):
        shutil.rmtree(self.work, True)

    def launch(self, *args):
        out = subprocess.run(["grl-launch-0.3", "-d", "0", "-C", self.config, "--grl-plugin-use=grl-melvano", *args],
                             env=self.env, capture_output=True, text=True, timeout=PATIENCE_S)
        self.last_stderr = out.stderr
        return out.stdout.splitlines()

    def rows(self, keys, *args):
        """grl-launch's rows (comma-separated, quoted where a field holds a comma)."""
        lines = [line for line in self.launch("-k", ",".join(keys), *args)
                 if not (line.endswith((" results", " result")) or line == "No results" or line.startswith("Error: "))]
        return [tuple(fields) for fields in csv.reader(lines)]

    def ovbrowse(self, *args):
        out = subprocess.run([os.path.join(ARGS.bin, "ovbrowse"), "--library", self.library, *args], env=self.env,
                             capture_output=True, text=True, check=True, timeout=PATIENCE_S)
        return json.loads(out.stdout)

    def client(self, *args):
        out = subprocess.run([ARGS.grl_python, os.path.join(os.path.dirname(__file__), "grl_client.py"), *args],
                             env=self.env, capture_output=True, text=True, timeout=PATIENCE_S)
        if out.returncode != 0:
            raise AssertionError("grl_client %s: %s" % (args, out.stderr))
        return json.loads(out.stdout)


def container_uri(media_id):
    return "grlcontainer://grl-melvano/" + urllib.parse.quote(media_id, safe="")


def expected_root(tree):
    """The root's rows as grl-melvano lists them: groups, the movie tree, the root's tracks."""
    root = tree["root"]
    rows = [("g:" + g["id"], g["name"], str(len(g["children"]) + len(g["objects"]))) for g in root["children"]]
    if tree.get("movies"):
        movies = tree["movies"]
        rows.append(("movies", movies["name"], str(len(movies["children"]) + len(movies["objects"]))))
    return rows, ["t:" + o for o in root["objects"]]


class ExampleLibraryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = Library(ARGS.example)
        cls.tree = cls.lib.ovbrowse("tree", "--json")

    @classmethod
    def tearDownClass(cls):
        cls.lib.close()

    def group(self, name):
        return next(g for g in self.tree["root"]["children"] if g["name"] == name)

    def test_the_root_lists_the_groups_the_movie_tree_and_the_tracks(self):
        groups, tracks = expected_root(self.tree)
        rows = self.lib.rows(["id", "title", "childcount"], "browse", "grl-melvano")
        self.assertEqual(rows[:len(groups)], groups, self.lib.last_stderr)
        self.assertEqual([r[0] for r in rows[len(groups):]], tracks)

    def test_a_group_lists_its_tracks_with_their_keys(self):
        music = self.group("Music")
        everything = self.lib.ovbrowse("search", "--json", "--in", music["id"], "")
        names = {r["id"]: (r["name"], r["artist"] or "", r["album"] or "") for r in everything["results"]}
        rows = self.lib.rows(["id", "title", "artist", "album", "duration", "url"], "browse",
                             container_uri("g:" + music["id"]))
        self.assertEqual([r[0] for r in rows], ["t:" + o for o in music["objects"]])
        for row in rows:
            self.assertEqual(row[1:4], names[row[0][2:]])
            self.assertTrue(row[4].isdigit() and int(row[4]) > 0, row)
            self.assertTrue(row[5].startswith("file:///"), row)

    def test_search_finds_what_ovbrowse_finds(self):
        for query in ("lantern", "velvet harbor", "CAFE", "nothing-like-this"):
            with self.subTest(query=query):
                expected = ["t:" + r["id"] for r in self.lib.ovbrowse("search", "--json", query)["results"]]
                self.assertEqual([r[0] for r in self.lib.rows(["id"], "search", query, "grl-melvano")], expected)

    def test_resolve_and_media_from_uri(self):
        rows = self.lib.rows(["title", "artist", "album"], "resolve", "grlaudio://grl-melvano/t%3A1001", "grl-melvano")
        self.assertEqual(rows, [("Northern Lights", "The Velvet Harbor", "Lanterns")])
        url = self.lib.rows(["url"], "resolve", "grlaudio://grl-melvano/t%3A1001", "grl-melvano")[0][0]
        self.assertIn("grl-melvano", "\n".join(self.lib.launch("test_media_from_uri", url, "grl-melvano")))
        self.assertEqual(self.lib.rows(["id", "title"], "media_from_uri", url, "grl-melvano"),
                         [("t:1001", "Northern Lights")])
        self.assertEqual(self.lib.rows(["id"], "media_from_uri", "file:///not/in/the/library.mp3", "grl-melvano"), [])
        self.assertIn("Melvano Library: the library holds no file file:///not/in/the/library.mp3",
                      "\n".join(self.lib.launch("media_from_uri", "file:///not/in/the/library.mp3", "grl-melvano")))

    def test_pages_are_slices_of_the_whole(self):
        music = "g:" + self.group("Music")["id"]
        whole = self.lib.client("page", music, "0", "-1")
        for skip, count in ((0, 5), (5, 10), (30, 50), (len(whole), 5), (len(whole) + 10, 5)):
            with self.subTest(skip=skip, count=count):
                self.assertEqual(self.lib.client("page", music, str(skip), str(count)), whole[skip:skip + count])
        root = self.lib.client("page", "-", "0", "-1")
        movies = next(m for m in root if m["id"] == "movies")
        self.assertEqual(len(self.lib.client("page", "movies", "0", "-1")), movies["childcount"])

    def test_a_cancelled_browse_stops(self):
        result = self.lib.client("cancel")
        self.assertEqual(result, {"error": "Operation was cancelled", "media": 0})


class BrokenLibraryTest(unittest.TestCase):
    def test_a_missing_or_damaged_library_gives_an_empty_root_and_an_error(self):
        work = tempfile.mkdtemp(prefix="ovtest_grilo_bad-")
        self.addCleanup(shutil.rmtree, work, True)
        damaged = os.path.join(work, "damaged.xml")
        with open(damaged, "w", encoding="utf-8") as f:
            f.write("<?xml version='1.0'?><plist><dict><key>Tracks</key><dict>")
        for path, message in ((os.path.join(work, "none.xml"), "the library cannot be found"), (damaged, damaged)):
            with self.subTest(path=path):
                lib = Library(path)
                self.addCleanup(lib.close)
                out = lib.launch("-k", "title", "browse", "grl-melvano")
                self.assertEqual(out[-1:], ["No results"])
                self.assertIn("Error: Melvano Library: ", "\n".join(out) + lib.last_stderr)
                self.assertIn(message, "\n".join(out) + lib.last_stderr)


    def test_without_the_library_plug_in_there_is_no_source_and_a_warning(self):
        lib = Library(ARGS.example)
        self.addCleanup(lib.close)
        lib.env["OV_PLUGINS_DIR"] = os.path.join(lib.work, "nowhere")
        out = lib.launch("-k", "title", "browse", "grl-melvano")
        self.assertIn("grl-melvano is not a valid source", out)
        self.assertIn("Melvano Library: cannot load the plug-in from %s/nowhere" % lib.work, lib.last_stderr)


class GeneratedLibraryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="ovtest_grilo_gen-")
        path = os.path.join(cls.work, "Library.xml")
        subprocess.run([ARGS.make_library, "--tracks", "3000", "--playlists", "30", "--out", path], check=True)
        cls.lib = Library(path)
        cls.tree = cls.lib.ovbrowse("tree", "--json")

    @classmethod
    def tearDownClass(cls):
        cls.lib.close()
        shutil.rmtree(cls.work, True)

    def test_root_and_a_later_page_of_the_biggest_group(self):
        groups, _ = expected_root(self.tree)
        self.assertEqual(self.lib.rows(["id", "title", "childcount"], "-c", str(len(groups)), "browse", "grl-melvano"),
                         groups)
        biggest = max(self.tree["root"]["children"], key=lambda g: len(g["objects"]))
        rows = self.lib.rows(["id"], "-s", "1000", "-c", "50", "browse", container_uri("g:" + biggest["id"]))
        first = len(biggest["children"])
        self.assertEqual([r[0] for r in rows], ["t:" + o for o in biggest["objects"][1000 - first:1050 - first]])

    def test_search_page(self):
        expected = ["t:" + r["id"] for r in self.lib.ovbrowse("search", "--json", "a")["results"]]
        rows = self.lib.rows(["id"], "-s", "20", "-c", "10", "search", "a", "grl-melvano")
        self.assertEqual([r[0] for r in rows], expected[20:30])


class ArtworkAndChangeTest(unittest.TestCase):
    """Songs made by ffmpeg, one with a cover; a library naming them."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ovtest_grilo_art-")
        self.addCleanup(shutil.rmtree, self.work, True)
        cover = os.path.join(self.work, "cover.jpg")
        ffmpeg("-f", "lavfi", "-i", "color=c=red:s=64x48", "-frames:v", "1", cover)
        song = os.path.join(self.work, "song.mp3")
        ffmpeg("-f", "lavfi", "-i", "sine=d=0.2", "-i", cover, "-map", "0:a", "-map", "1", "-c:a", "libmp3lame",
               "-c:v", "copy", "-id3v2_version", "3", "-metadata:s:v:0", "comment=Cover (front)", song)
        self.library = os.path.join(self.work, "Library.xml")
        self.write_library(self.library, "Road Trip")
        self.lib = Library(self.library)
        self.addCleanup(self.lib.close)

    def write_library(self, path, playlist):
        song = os.path.join(self.work, "song.mp3")
        library = {"Major Version": 1, "Minor Version": 1, "Application Version": "12.9.5.5",
                   "Tracks": {"11": {"Track ID": 11, "Persistent ID": "00000000000000AB", "Name": "Song",
                                     "Kind": "MPEG audio file", "Total Time": 200, "Track Type": "File",
                                     "Location": "file://" + urllib.parse.quote(song)}},
                   "Playlists": [{"Name": "Library", "Master": True, "Playlist ID": 1,
                                  "Playlist Persistent ID": "0000000000000001", "All Items": True,
                                  "Playlist Items": [{"Track ID": 11}]},
                                 {"Name": playlist, "Playlist ID": 2, "Playlist Persistent ID": "0000000000000002",
                                  "All Items": True, "Playlist Items": [{"Track ID": 11}]}]}
        with open(path, "wb") as f:
            plistlib.dump(library, f)

    def test_the_thumbnail_is_slow_and_written_once_as_png(self):
        result = self.lib.client("slow", "t:11")
        self.assertEqual(result["slow_keys"], ["thumbnail"])
        self.assertEqual(result["browsed_thumbnails"], [])
        folder = os.path.join(self.lib.work, "cache", "ovbrowse", "artwork")
        self.assertEqual(result["thumbnail"], "file://" + os.path.join(folder, "00000000000000AB.png"))
        with open(os.path.join(folder, "00000000000000AB.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        written = os.stat(os.path.join(folder, "00000000000000AB.png")).st_mtime_ns
        self.assertEqual(self.lib.client("slow", "t:11")["thumbnail"], result["thumbnail"])
        self.assertEqual(os.stat(os.path.join(folder, "00000000000000AB.png")).st_mtime_ns, written)

    def test_content_changed_after_a_rewrite(self):
        new = os.path.join(self.work, "Library.new.xml")
        self.write_library(new, "Night Drive")
        result = self.lib.client("changed", "-", new)
        self.assertTrue(result["changed"], result)
        self.assertIn("Night Drive", result["titles"])
        self.assertNotIn("Road Trip", result["titles"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("bin", "grilo", "plugins", "access-framework", "example", "make-library", "grl-python"):
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    probe = subprocess.run([ARGS.grl_python, "-c", "import gi; gi.require_version('Grl', '0.3')"],
                           capture_output=True)
    if probe.returncode != 0 or not shutil.which("grl-launch-0.3"):
        print("skipped: grl-launch-0.3 or python3-gi with Grl 0.3 is missing")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
