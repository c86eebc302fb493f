#!/usr/bin/env python3
#===- test_serve_library.py - ovbrowse serve's sorted rows, albums, details and files ---===#
"""Makes songs with ffmpeg and a library naming them as another machine would (with a
pipe, a folder and a missing file among them), serves it with --map, and asks as the
page asks: rows sorted by a column, the albums and an album's tracks, a track's details,
its file whole, in ranges and by HEAD, and covers with their cache headers.

  test_serve_library.py --bin BUILD/bin [unittest args]
"""

import http.client
import json
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

import test_serve
import tool_test_main

BIN = None
OTHER_MACHINE = "/Users/alex/Music"

# (id, name, artist, album, disc, track, file): file is made by ffmpeg, else as the name says.
TRACKS = [
    (101, "Track 10", "Émile", "Rivers", 1, 2, "song"),
    (102, "track 2", "emile", "Rivers", 1, 1, "song"),
    (103, "Help", "The Beatles", "Help!", 1, 1, "song"),
    (104, "Bach Prelude", "Bach", "Preludes", 2, 1, "song"),
    (105, "Bach Fugue", "Bach", "Preludes", 1, 3, "song"),
    (106, "Nameless", None, None, None, None, "fifo"),
    (107, "Zebra", "Zoë", "Stripes", None, None, "folder"),
    (108, "Ghost", "Björk", "Gone", None, None, "missing"),
    (109, "Video", "Björk", "Gone", None, None, "unreadable"),
]


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True, timeout=120)


def file_url(path):
    return "file://" + urllib.parse.quote(path)


def write_library(path, rows):
    """A library of the rows (as TRACKS), replaced by a rename as the player saves it."""
    tracks, items = {}, []
    for tid, name, artist, album, disc, number, file in rows:
        t = {"Track ID": tid, "Persistent ID": "%016X" % tid, "Name": name, "Kind": "MPEG audio file",
             "Total Time": 1000 * tid, "Track Type": "File", "Size": 1234,
             "Location": file_url(OTHER_MACHINE + "/" + file + ".mp3")}
        for key, value in (("Artist", artist), ("Album", album), ("Disc Number", disc), ("Track Number", number)):
            if value is not None:
                t[key] = value
        tracks[str(tid)] = t
        items.append({"Track ID": tid})
    library = {"Major Version": 1, "Minor Version": 1, "Application Version": "12.9.5.5", "Tracks": tracks,
               "Playlists": [{"Name": "Library", "Master": True, "Playlist ID": 1,
                              "Playlist Persistent ID": "0000000000000001", "All Items": True,
                              "Playlist Items": items}]}
    with open(path + ".new", "wb") as f:
        plistlib.dump(library, f)
    os.rename(path + ".new", path)


def largest_group(server):
    _, body = server.request("GET", "/api/tree")
    tree = json.loads(body)
    root = tree["root"]
    return tree["generation"], max([root] + root["children"], key=lambda g: g["count"])["key"]


class ServedLibrary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        test_serve.BIN = BIN
        cls.dir = tempfile.mkdtemp(prefix="ovbrowse-serve-library-")
        cls.music = os.path.join(cls.dir, "Music")
        os.makedirs(cls.music)
        cover = os.path.join(cls.dir, "cover.jpg")
        ffmpeg("-f", "lavfi", "-i", "color=c=blue:s=64x64", "-frames:v", "1", cover)
        cls.song = os.path.join(cls.music, "song.mp3")
        ffmpeg("-f", "lavfi", "-i", "sine=d=1", "-i", cover, "-map", "0:a", "-map", "1", "-c:a", "libmp3lame",
               "-c:v", "copy", "-id3v2_version", "3", "-metadata:s:v:0", "comment=Cover (front)", cls.song)
        with open(cls.song, "rb") as f:
            cls.song_bytes = f.read()
        os.mkfifo(os.path.join(cls.music, "fifo.mp3"))
        os.mkdir(os.path.join(cls.music, "folder.mp3"))
        unreadable = os.path.join(cls.music, "unreadable.mp3")
        shutil.copyfile(cls.song, unreadable)
        os.chmod(unreadable, 0)
        path = os.path.join(cls.dir, "Library.xml")
        write_library(path, TRACKS)
        cls.s = test_serve.Server("--map", OTHER_MACHINE + "=" + cls.music, library=path)
        _, cls.group = largest_group(cls.s)

    @classmethod
    def tearDownClass(cls):
        code, err = cls.s.close()
        shutil.rmtree(cls.dir, ignore_errors=True)
        if code != 0:
            raise AssertionError("serve ended with %d: %s" % (code, err.decode(errors="replace")))

    def get_json(self, path, status=200):
        res, body = self.s.request("GET", path)
        self.assertEqual(res.status, status, body)
        return json.loads(body)

    def ids(self, query):
        answer = self.get_json("/api/objects?group=%s%s" % (self.group, query))
        return [row[answer["columns"].index("id")] for row in answer["rows"]]

    def test_rows_sorted_by_a_column(self):
        cases = [
            # Case, diacritics and "The " ignored; numbers by value; missing last; ties by
            # album, disc and track number.
            ("&sort=name", ["105", "104", "108", "103", "106", "102", "101", "109", "107"]),
            ("&sort=artist", ["105", "104", "103", "108", "109", "102", "101", "107", "106"]),
            ("&sort=artist&order=desc", ["107", "102", "101", "108", "109", "103", "105", "104", "106"]),
            ("&sort=album", ["108", "109", "103", "105", "104", "102", "101", "107", "106"]),
            ("&sort=time&order=desc", ["109", "108", "107", "106", "105", "104", "103", "102", "101"]),
            # Nobody has one: by album alone.
            ("&sort=director", ["108", "109", "103", "105", "104", "102", "101", "107", "106"]),
            ("&sort=name&limit=2&offset=1", ["104", "108"]),
            # Past the end, however far: no rows, never the first page again.
            ("&sort=name&offset=9", []),
            ("&sort=name&offset=99999999999999999999999", []),
            ("&sort=name&limit=99999999999999999999999&offset=8", ["107"]),
        ]
        for query, expected in cases:
            with self.subTest(query):
                self.assertEqual(self.ids(query), expected)
        answer = self.get_json("/api/objects?group=%s&sort=rating&order=desc&limit=1" % self.group)
        self.assertEqual((answer["sort"], answer["order"], answer["total"]), ("rating", "desc", 9))
        self.assertEqual(answer["columns"][:6], ["id", "name", "artist", "album", "time", "kind"])
        self.assertEqual(len(answer["rows"][0]), len(answer["columns"]))
        plain = self.get_json("/api/objects?group=%s" % self.group)
        self.assertEqual((plain["sort"], plain["order"]), (None, None))
        for query in ("&sort=id", "&sort=bogus", "&sort=name&order=up", "&offset=-1", "&limit=-5", "&limit=abc",
                      "&offset=1e3", "&limit="):
            with self.subTest(query):
                self.get_json("/api/objects?group=%s%s" % (self.group, query), status=400)

    def test_search_results_sort_the_same_way(self):
        self.assertEqual(self.ids("&q=bach&sort=name"), ["105", "104"])
        self.assertEqual(self.ids("&q=bach&sort=name&order=desc"), ["104", "105"])

    def test_albums_and_an_albums_tracks(self):
        answer = self.get_json("/api/albums?group=%s" % self.group)
        self.assertEqual(answer["group"], self.group)
        titles = [(a["artist"], a["title"], a["tracks"]) for a in answer["albums"]]
        self.assertEqual(titles, [("Bach", "Preludes", 2), ("The Beatles", "Help!", 1), ("Björk", "Gone", 2),
                                  ("emile", "Rivers", 2), ("Zoë", "Stripes", 1)])  # as its first track names it
        rivers = answer["albums"][3]
        self.assertEqual(rivers["cover"], "102")
        self.assertEqual(self.ids("&album=" + rivers["key"]), ["102", "101"])
        self.assertEqual(self.ids("&album=" + answer["albums"][0]["key"]), ["105", "104"])  # disc 1 first
        self.get_json("/api/objects?group=%s&album=0000000000000000" % self.group, status=404)
        self.get_json("/api/albums?group=9.9", status=409)

    def test_a_tracks_details(self):
        t = self.get_json("/api/track?id=103")
        self.assertEqual({k: t[k] for k in ("id", "title", "artist", "album", "time", "size", "present", "mime",
                                            "playable")},
                         {"id": "103", "title": "Help", "artist": "The Beatles", "album": "Help!", "time": 103,
                          "size": 1234, "present": True, "mime": "audio/mpeg", "playable": True})
        self.assertEqual(t["location"], self.song)  # as mapped, where it is here
        self.assertTrue(t["media"].startswith("/media/103?key="))
        for tid in ("106", "107", "108"):
            with self.subTest(tid):
                t = self.get_json("/api/track?id=" + tid)
                self.assertEqual((t["present"], t["playable"]), (False, False))
        self.get_json("/api/track?id=999", status=404)

    def media(self, tid, method="GET", headers=None, auth=False):
        t = self.get_json("/api/track?id=%s" % tid)
        return self.s.request(method, t["media"], headers=headers, auth=auth)

    def test_the_file_whole_in_ranges_and_by_head(self):
        size = len(self.song_bytes)
        cases = [
            # (Range header, status, the bytes answered)
            (None, 200, self.song_bytes),
            ("bytes=0-99", 206, self.song_bytes[:100]),
            ("bytes=100-", 206, self.song_bytes[100:]),
            ("bytes=-50", 206, self.song_bytes[-50:]),
            ("bytes=%d-%d" % (size - 10, size + 500), 206, self.song_bytes[-10:]),
        ]
        for header, status, expected in cases:
            with self.subTest(header):
                res, body = self.media("103", headers={"Range": header} if header else {})
                self.assertEqual(res.status, status)
                self.assertEqual(body, expected)
                self.assertEqual(res.getheader("Content-Type"), "audio/mpeg")
                self.assertEqual(res.getheader("Accept-Ranges"), "bytes")
                self.assertEqual(int(res.getheader("Content-Length")), len(expected))
                if status == 206:
                    first = size - len(expected) if header.startswith("bytes=-") else int(header[6:].split("-")[0])
                    self.assertEqual(res.getheader("Content-Range"),
                                     "bytes %d-%d/%d" % (first, first + len(expected) - 1, size))
                names = {name.lower() for name, _ in res.getheaders()}
                self.assertFalse(names & {"location", "content-location", "content-disposition"})
                self.assertNotIn(self.music, str(res.getheaders()))
        res, body = self.media("103", headers={"Range": "bytes=%d-" % size})
        self.assertEqual((res.status, res.getheader("Content-Range")), (416, "bytes */%d" % size))
        res, body = self.media("103", headers={"Range": "bytes=0-9", "If-Range": '"old"'})
        self.assertEqual((res.status, body), (200, self.song_bytes))
        res, body = self.media("103", method="HEAD")
        self.assertEqual((res.status, body, int(res.getheader("Content-Length"))), (200, b"", size))

    def test_files_that_cannot_be_streamed_are_answered_at_once(self):
        # A pipe with no writer would hold a reader that waited; the client's timeout of
        # 30 s fails the test if one does.
        cases = [("106", 409), ("107", 409), ("108", 404)]
        if os.geteuid() != 0:  # root reads a file of mode 0 all the same
            cases.append(("109", 409))
        for tid, status in cases:
            with self.subTest(tid):
                res, body = self.media(tid)
                self.assertEqual(res.status, status, body)
                self.assertIn("error", json.loads(body))
                self.assertNotIn(self.music.encode(), body)

    def test_a_file_needs_its_own_key(self):
        key = self.get_json("/api/track?id=103")["media"].split("key=")[1]
        cases = [
            ("/media/103", 403),                      # no key, no token
            ("/media/103?key=" + "0" * 64, 403),      # a wrong key
            ("/media/101?key=" + key, 403),           # another track's key
            ("/media/..%2Fetc?key=" + key, 403),
        ]
        for path, status in cases:
            with self.subTest(path):
                res, _ = self.s.request("GET", path, auth=False)
                self.assertEqual(res.status, status)
        res, _ = self.s.request("GET", "/media/103")  # the page's token works too
        self.assertEqual(res.status, 200)
        res, _ = self.s.request("GET", "/media/999")
        self.assertEqual(res.status, 404)

    def test_covers_are_kept_by_the_browser(self):
        res, body = self.s.request("GET", "/artwork/103.png?size=32")
        self.assertEqual(res.status, 200, body)
        self.assertEqual(body[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(res.getheader("Cache-Control"), "private, max-age=3600")
        tag = res.getheader("ETag")
        self.assertTrue(tag and tag.startswith('"'), tag)
        res, body = self.s.request("GET", "/artwork/103.png?size=32", headers={"If-None-Match": tag})
        self.assertEqual((res.status, body), (304, b""))
        res, body = self.s.request("GET", "/artwork/103.png?size=64", headers={"If-None-Match": tag})
        self.assertEqual(res.status, 200)
        self.assertNotEqual(res.getheader("ETag"), tag)
        res, _ = self.s.request("GET", "/artwork/106.png")
        self.assertEqual((res.status, res.getheader("Cache-Control")), (404, "no-store"))
        for size in ("-1", "abc", ""):
            with self.subTest(size=size):
                res, _ = self.s.request("GET", "/artwork/103.png?size=" + size)
                self.assertEqual(res.status, 400)
        res, body = self.s.request("GET", "/artwork/103.png?size=99999999999999999999999")
        self.assertEqual((res.status, body[:8]), (200, b"\x89PNG\r\n\x1a\n"))


class NewTree(unittest.TestCase):
    def test_a_new_tree_is_sorted_afresh(self):
        """What is kept of a group's orders and albums goes with its tree: a rewritten
        library's rows sort by their new names."""
        test_serve.BIN = BIN
        folder = tempfile.mkdtemp(prefix="ovbrowse-serve-new-tree-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "Library.xml")
        rows = [(1, "Beta", "B", "X", None, None, "b"), (2, "Gamma", "C", "Y", None, None, "c")]
        write_library(path, rows)
        s = test_serve.Server(library=path)
        try:
            generation, group = largest_group(s)

            def names():
                res, body = s.request("GET", "/api/objects?group=%s&sort=name" % group)
                self.assertEqual(res.status, 200, body)
                return [r[1] for r in json.loads(body)["rows"]]

            self.assertEqual(names(), ["Beta", "Gamma"])
            s.request("GET", "/api/albums?group=" + group)  # the old tree's albums kept too
            write_library(path, rows + [(3, "Alpha", "A", "Z", None, None, "a")])
            deadline = time.monotonic() + 60
            while largest_group(s)[0] == generation:
                self.assertLess(time.monotonic(), deadline, "no new tree within a minute")
                time.sleep(0.05)
            _, group = largest_group(s)
            self.assertEqual(names(), ["Alpha", "Beta", "Gamma"])
            _, body = s.request("GET", "/api/albums?group=" + group)
            self.assertEqual([a["title"] for a in json.loads(body)["albums"]], ["Z", "X", "Y"])
        finally:
            code, err = s.close()
            self.assertEqual(code, 0, err)


if __name__ == "__main__":
    tool_test_main.run(sys.modules[__name__])
