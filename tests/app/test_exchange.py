#!/usr/bin/env python3
#===- test_exchange.py - ovbrowse search, copy and paste, as a user runs them ---===#
"""Copies a folder of the example library to a pasteboard file, pastes it back, opens the
library-file form with tree, refuses damaged and oversized pasteboard files, and goes
through the desktop clipboard under Xvfb with xclip when both are installed.

  test_exchange.py --bin BUILD/bin --example PATH [unittest args]
"""

import json
import os
import plistlib
import shutil
import subprocess
import sys
import unittest

import test_ovbrowse
import tool_test_main

BIN = None
EXAMPLE = None
RUN_LIMIT = 120.0
FOLDER = "Mixtapes"


class Scratch(test_ovbrowse.Scratch):
    """Also without the user's display, so that no test reaches the user's clipboard."""

    def env(self, **extra):
        env = super().env()
        for k in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(k, None)
        env.update(extra)
        return env


def run(scratch, *args, stdin=None, env=None):
    return subprocess.run([os.path.join(BIN, "ovbrowse"), *args], env=env or scratch.env(), input=stdin,
                          capture_output=True, timeout=RUN_LIMIT)


def shape(group, objects):
    """Name, kind, track IDs and children of a group of tree --json, recursively."""
    return (group["name"], group["kind"], tuple(group["objects"]),
            tuple(shape(c, objects) for c in group.get("children", [])))


def find(group, name):
    if group["name"] == name:
        return group
    for child in group.get("children", []):
        found = find(child, name)
        if found:
            return found
    return None


class Exchange(unittest.TestCase):
    def setUp(self):
        self.s = Scratch()
        self.addCleanup(self.s.close)
        tree = run(self.s, "tree", "--library", EXAMPLE, "--json")
        self.assertEqual(tree.returncode, 0, tree.stderr)
        self.source = json.loads(tree.stdout)
        self.folder = find(self.source["root"], FOLDER)
        self.assertIsNotNone(self.folder)

    def check_same_folder(self, document):
        pasted = find(document["root"], FOLDER)
        self.assertIsNotNone(pasted, document["root"])
        self.assertEqual(shape(pasted, document["objects"]), shape(self.folder, self.source["objects"]))

    def test_round_trip(self):
        pb = self.s.path("copy.pasteboard")
        copied = run(self.s, "copy", FOLDER, "--library", EXAMPLE, "-o", pb)
        self.assertEqual(copied.returncode, 0, copied.stderr)
        pasted = run(self.s, "paste", pb, "--json")
        self.assertEqual(pasted.returncode, 0, pasted.stderr)
        self.check_same_folder(json.loads(pasted.stdout))

        # By persistent ID, through standard output and input.
        by_id = run(self.s, "copy", self.folder["id"], "--library", EXAMPLE)
        self.assertEqual(by_id.returncode, 0, by_id.stderr)
        self.check_same_folder(json.loads(run(self.s, "paste", "-", "--json", stdin=by_id.stdout).stdout))

        lib = self.s.path("copy.xml")
        as_library = run(self.s, "copy", FOLDER, "--library", EXAMPLE, "--library-file", "-o", lib)
        self.assertEqual(as_library.returncode, 0, as_library.stderr)
        tree = run(self.s, "tree", "--library", lib, "--json")
        self.assertEqual(tree.returncode, 0, tree.stderr)
        self.check_same_folder(json.loads(tree.stdout))

    def test_each_file_once_beside_the_whole_groups(self):
        copied = run(self.s, "copy", FOLDER, "--library", EXAMPLE)
        self.assertEqual(copied.returncode, 0, copied.stderr)
        board = plistlib.loads(copied.stdout)
        # The folder, then the groups below it, depth first: its tracks in the order first met.
        order = []
        def walk(g):
            order.extend(o for o in g["objects"] if o not in order)
            for c in g["children"]:
                walk(c)
        walk(self.folder)
        listed = sum(len(g["objects"]) for g in test_ovbrowse.groups(self.folder))
        self.assertGreater(listed, len(order), "the folder's playlists share tracks")
        urls = [self.source["objects"][o]["url"] for o in order]
        self.assertEqual(board["text/uri-list"].decode().split("\r\n"), urls + [""])
        names = [self.source["objects"][o]["name"] for o in order]
        self.assertEqual(board["text/plain;charset=utf-8"].decode().split("\n"), names + [""])
        flavor = plistlib.loads(board["application/x-melvano-library+xml"])
        self.assertEqual([len(p["Playlist Items"]) for p in flavor["Playlists"]],
                         [len(g["objects"]) for g in test_ovbrowse.groups(self.folder)])

    def test_tracks(self):
        first = self.folder["objects"][0]
        copied = run(self.s, "copy", "--track", first, "--track", first, "--library", EXAMPLE)
        self.assertEqual(copied.returncode, 0, copied.stderr)
        document = json.loads(run(self.s, "paste", "--json", stdin=copied.stdout).stdout)
        (group,) = document["root"]["children"]
        self.assertEqual(group["objects"], [first, first])

    def test_refused(self):
        good = run(self.s, "copy", FOLDER, "--library", EXAMPLE).stdout
        without_flavor = good[:good.index(b"<key>application/x-melvano-library+xml</key>")] + b"</dict></plist>\n"
        library_file = run(self.s, "copy", FOLDER, "--library", EXAMPLE, "--library-file").stdout
        not_data = plistlib.dumps({"text/plain": "a text, not data"})
        big = self.s.path("big.pasteboard")
        with open(big, "wb") as f:
            f.truncate((1 << 30) + 1)
        cases = {
            "truncated": (good[: len(good) // 2], "not a pasteboard file"),
            "not a property list": (b"\x00\xff garbage", "not a pasteboard file"),
            "an entry that is not data": (not_data, "the entry text/plain is not data"),
            "a library file": (library_file, "this is a library file: use `ovbrowse tree --library "),
            "plain text": ("Northern Lights\tThe Velvet Harbor\n".encode(), "holds text, not the player's data"),
            "without the flavor": (without_flavor, "none of the player's data"),
            "oversized": (None, "larger than 1 GiB"),
        }
        for label, (data, message) in cases.items():
            with self.subTest(label):
                path = big if data is None else self.s.path(label.replace(" ", "-"))
                if data is not None:
                    with open(path, "wb") as f:
                        f.write(data)
                for json_flag in ([], ["--json"]):
                    r = run(self.s, "paste", path, *json_flag)
                    self.assertEqual(r.returncode, 1, r.stderr)
                    line = r.stderr.decode()
                    self.assertIn(message, line)
                    self.assertEqual(line.count("\n"), 1, line)
                    if json_flag:
                        document = json.loads(r.stdout)
                        self.assertIsNone(document["root"])
                        self.assertEqual(document["error"], {"code": "bad-input", "message": line.split(": ", 1)[1][:-1]})
        for args, code in ((["paste", "/dev/null"], 1), (["paste", self.s.dir], 1), (["copy", "--library", EXAMPLE], 2),
                           (["copy", "No Such Folder", "--library", EXAMPLE], 1), (["paste", "--clipboard"], 1)):
            with self.subTest(args=args):
                r = run(self.s, *args)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertTrue(r.stderr.startswith(b"ovbrowse "), r.stderr)

    def test_search(self):
        r = run(self.s, "search", "northern", "--library", EXAMPLE, "--json")
        self.assertEqual(r.returncode, 0, r.stderr)
        result = json.loads(r.stdout)
        self.assertIn("Name", result["fields"])
        self.assertTrue(result["count"] >= 1)
        self.assertTrue(all("northern" in x["name"].lower() for x in result["results"]))
        podcasts = json.loads(run(self.s, "search", "", "--in", "Podcasts", "--library", EXAMPLE, "--json", "--limit", "2").stdout)
        self.assertIn("Comments", podcasts["fields"])
        self.assertEqual(len(podcasts["results"]), 2)
        self.assertTrue(podcasts["count"] > 2)
        missing = run(self.s, "search", "x", "--in", "Nowhere/At all", "--library", EXAMPLE)
        self.assertEqual(missing.returncode, 1)
        missing = run(self.s, "search", "x", "--in", "Nowhere", "--library", EXAMPLE, "--json")
        self.assertEqual(missing.returncode, 1)
        self.assertEqual(json.loads(missing.stdout)["error"]["code"], "not-found")

    def test_search_says_what_it_left_out(self):
        none = run(self.s, "search", "zzzq nothing", "--library", EXAMPLE)
        self.assertEqual((none.returncode, none.stdout, none.stderr), (0, b"", b"ovbrowse search: no matches\n"))
        every = run(self.s, "search", "", "--library", EXAMPLE).stdout.decode().splitlines()
        cut = run(self.s, "search", "", "--library", EXAMPLE, "--limit", "3").stdout.decode().splitlines()
        self.assertEqual(cut, every[:3] + ["(3 of %d matches shown)" % len(every)])
        whole = run(self.s, "search", "", "--library", EXAMPLE, "--limit", str(len(every))).stdout.decode()
        self.assertEqual(whole.splitlines(), every, "no count when nothing was left out")

    def test_search_json_never_shows_the_example(self):
        # No preferences file at all: the text form shows the example, a script gets the failure.
        r = run(self.s, "search", "northern", "--json")
        self.assertEqual(r.returncode, 1, r.stderr)
        document = json.loads(r.stdout)
        self.assertEqual((document["count"], document["results"], document["group"]), (0, [], None))
        self.assertEqual(document["error"]["code"], "no-library")
        self.assertIn("does not exist", document["error"]["message"])
        self.assertEqual(r.stderr.decode(), "ovbrowse search: %s\n" % document["error"]["message"])
        r = run(self.s, "search", "northern")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"showing the example library", r.stderr)
        # As a user runs it: a fresh home, none of the test variables.
        home = self.s.path("home")
        os.mkdir(home)
        user = {k: v for k, v in os.environ.items() if not k.startswith(("OV_", "XDG_"))}
        user["HOME"] = home
        r = run(self.s, "search", "northern", "--json", env=user)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(json.loads(r.stdout)["error"]["code"], "no-library")

    @unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xclip"), "needs Xvfb and xclip")
    def test_clipboard_under_xvfb(self):
        display = self.start_xvfb()
        env = self.s.env(DISPLAY=display)
        copied = run(self.s, "copy", FOLDER, "--library", EXAMPLE, "--clipboard", env=env)
        self.assertEqual(copied.returncode, 0, copied.stderr)
        pasted = run(self.s, "paste", "--clipboard", "--json", env=env)
        self.assertEqual(pasted.returncode, 0, pasted.stderr)
        self.check_same_folder(json.loads(pasted.stdout))
        # What another program put there is not the player's data.
        subprocess.run(["xclip", "-selection", "clipboard", "-t", "text/plain", "-i"], input=b"hello", env=env,
                       check=True, timeout=RUN_LIMIT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        other = run(self.s, "paste", "--clipboard", env=env)
        self.assertEqual(other.returncode, 1, other.stderr)
        self.assertEqual(other.stderr, b"ovbrowse paste: the clipboard holds text, not the player's data\n")

    def start_xvfb(self):
        # Xvfb picks a free display and writes its number to the pipe once it listens.
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp"], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)

        def stop():
            xvfb.terminate()
            xvfb.wait(timeout=RUN_LIMIT)
        self.addCleanup(stop)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        self.assertTrue(number.isdigit(), "Xvfb did not start")
        return ":" + number


if __name__ == "__main__":
    tool_test_main.run(sys.modules[__name__])
