#!/usr/bin/env python3
#===- test_user_path.py - README's path, run as a user runs it: default preferences ---===#
"""Runs ovbrowse as a person who follows README does: HOME a fresh folder, no XDG_*
variable and no OV_* variable, so that the preferences live where nobody but a user
ever puts them (~/.config/ovpreferences). library set, then library show, tree,
tree --json, search, watch (a rewrite seen) and serve (/api/tree; a song sorted, its details and
its file, through --map) all find that library.

  test_user_path.py --bin BUILD/bin --example PATH [unittest args]
"""

import http.client
import json
import os
import plistlib
import re
import selectors
import signal
import subprocess
import time
import unittest
import urllib.parse

import tool_test_main

BIN = None
EXAMPLE = None
RUN_LIMIT = 300.0
LINE_LIMIT = 30.0
ADDRESS = re.compile(r"http://127\.0\.0\.1:\d+/\S*token=\S+")
PLAYLIST = b"<string>Favourites</string>"
OURS = "Kept Close"
SONG = b"<string>Northern Lights</string>"
OUR_SONG = "Quetzal Morning"


def names(group):
    """Every group name in a --json tree."""
    found = [group["name"]]
    for child in group.get("children") or []:
        found += names(child)
    return found


class UserPath(unittest.TestCase):
    def setUp(self):
        self.home = tool_test_main.UserHome()
        self.addCleanup(self.home.close)
        self.env = self.home.env()
        self.library = os.path.join(self.home.dir, "Music", "Melvano", "Library.xml")
        os.makedirs(os.path.dirname(self.library))
        self.write_library(OURS)

    def write_library(self, playlist):
        """The example library with one playlist and one song renamed, so that its tree
        cannot be the example's; replaced by a rename, as the player saves it."""
        with open(EXAMPLE, "rb") as f:
            data = f.read().replace(PLAYLIST, b"<string>%s</string>" % playlist.encode())
        data = data.replace(SONG, b"<string>%s</string>" % OUR_SONG.encode(), 1)
        fresh = self.library + ".new"
        with open(fresh, "wb") as f:
            f.write(data)
        os.rename(fresh, self.library)

    def ovbrowse(self, *args):
        return subprocess.run([os.path.join(BIN, "ovbrowse"), *args], env=self.env, capture_output=True,
                              timeout=RUN_LIMIT)

    def start(self, *args):
        p = subprocess.Popen([os.path.join(BIN, "ovbrowse"), *args], env=self.env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)

        def stop():
            if p.poll() is None:
                p.kill()
                p.wait()
            p.stdout.close()
            p.stderr.close()
        self.addCleanup(stop)
        return p

    def read_line(self, p, buffer):
        deadline = time.monotonic() + LINE_LIMIT
        with selectors.DefaultSelector() as sel:
            sel.register(p.stdout, selectors.EVENT_READ)
            while b"\n" not in buffer[0]:
                left = deadline - time.monotonic()
                self.assertGreater(left, 0, "no line within %g s" % LINE_LIMIT)
                if sel.select(left):
                    chunk = os.read(p.stdout.fileno(), 1 << 20)
                    if not chunk:
                        self.fail("ovbrowse ended early: %r" % p.stderr.read())
                    buffer[0] += chunk
        line, buffer[0] = buffer[0].split(b"\n", 1)
        return line.decode()

    def stop_cleanly(self, p):
        p.send_signal(signal.SIGTERM)
        code = p.wait(timeout=RUN_LIMIT)
        self.assertEqual(code, 0, p.stderr.read())

    def set_library(self):
        r = self.ovbrowse("library", "set", self.library)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        url = r.stdout.decode().strip()
        self.assertEqual(url, "file://" + urllib.parse.quote(self.library))
        prefs = os.path.join(self.home.dir, ".config", "ovpreferences", "org.tavros.shared.plist")
        with open(prefs, "rb") as f:
            self.assertEqual(plistlib.load(f)["MelvanoRecentDatabases"], [url])

    def test_set_then_show_tree_and_search_use_the_library(self):
        before = self.ovbrowse("library", "show")
        self.assertEqual(before.returncode, 1)
        self.assertIn(b"~/.config/ovpreferences/org.tavros.shared.plist does not exist", before.stderr)

        self.set_library()
        shown = self.ovbrowse("library", "show")
        self.assertEqual((shown.returncode, shown.stderr), (0, b""))
        self.assertIn("library:     " + self.library, shown.stdout.decode())
        self.assertIn("~/.config/ovpreferences/org.tavros.shared.plist", shown.stdout.decode())

        tree = self.ovbrowse("tree")
        self.assertEqual((tree.returncode, tree.stderr), (0, b""))
        self.assertIn(OURS, tree.stdout.decode())
        self.assertNotIn("Favourites", tree.stdout.decode())

        doc = self.ovbrowse("tree", "--json")
        self.assertEqual((doc.returncode, doc.stderr), (0, b""))
        self.assertIn(OURS, names(json.loads(doc.stdout)["root"]))

        found = self.ovbrowse("search", OUR_SONG.split()[0])
        self.assertEqual(found.returncode, 0, found.stderr)
        self.assertIn(OUR_SONG, found.stdout.decode())

    def test_watch_sees_a_rewrite_of_the_library(self):
        self.set_library()
        p = self.start("watch", "--json")
        buffer = [b""]
        self.assertIn(OURS, names(json.loads(self.read_line(p, buffer))["root"]))
        self.write_library("Rewritten")
        second = names(json.loads(self.read_line(p, buffer))["root"])
        self.assertIn("Rewritten", second)
        self.assertNotIn(OURS, second)
        self.stop_cleanly(p)

    def test_serve_gives_the_library_tree_and_plays_a_track(self):
        self.set_library()
        # A song where the library's folder is found on this machine (--map).
        media = os.path.join(self.home.dir, "Media")
        song = os.path.join(media, "Music", "The Velvet Harbor", "Lanterns", "01 Northern Lights.m4a")
        os.makedirs(os.path.dirname(song))
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac",
                        song], check=True, timeout=120, env=self.env)
        with open(song, "rb") as f:
            head = f.read(16)
        p = self.start("serve", "--dry-run", "--map", "/home/alex/Music/Melvano/Melvano Media=" + media)
        buffer = [b""]
        address = None
        while not address:
            address = ADDRESS.search(self.read_line(p, buffer))
        url = urllib.parse.urlsplit(address.group(0))
        host = {"Host": "127.0.0.1:%d" % url.port}

        def get(path, headers):
            conn = http.client.HTTPConnection("127.0.0.1", url.port, timeout=30)
            conn.request("GET", path, headers={**host, **headers})
            res = conn.getresponse()
            body = res.read()
            conn.close()
            return res, body

        # As a browser does: the address's one-time token buys the page, which holds the
        # token the API takes.
        res, page = get("/?" + url.query, {})
        self.assertEqual(res.status, 200, page)
        token = re.search(rb'name="ovbrowse-token" content="([0-9a-f]{64})"', page).group(1).decode()
        res, body = get("/api/tree", {"X-OVBrowse-Token": token})
        self.assertEqual(res.status, 200, body)
        self.assertIn(OURS, body.decode())
        self.assertNotIn("Favourites", body.decode())

        # The page's table sorted by name, the song's details, and its first bytes played.
        root = json.loads(body)["root"]["key"]
        res, body = get("/api/objects?group=%s&sort=name&limit=3" % root, {"X-OVBrowse-Token": token})
        self.assertEqual(res.status, 200, body)
        rows = json.loads(body)["rows"]
        self.assertEqual([r[1] for r in rows], sorted((r[1] for r in rows), key=str.lower))
        res, body = get("/api/track?id=1001", {"X-OVBrowse-Token": token})
        self.assertEqual(res.status, 200, body)
        track = json.loads(body)
        self.assertEqual((track["location"], track["present"], track["title"]), (song, True, OUR_SONG))
        res, body = get(track["media"], {"Range": "bytes=0-15"})
        self.assertEqual((res.status, body), (206, head))
        self.stop_cleanly(p)


if __name__ == "__main__":
    tool_test_main.run(__import__(__name__))
