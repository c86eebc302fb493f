#!/usr/bin/env python3
#===- test_menus.py - ovbrowse menu, open and reveal on the example library ---===#
"""Runs the built ovbrowse menu/open/reveal against the example library, with --dry-run,
the way a user checks what the host would be asked to do.

  test_menus.py --bin BUILD/bin --example PATH [unittest args]
"""

import json
import os
import shutil
import subprocess
import sys
import select
import tempfile
import unittest

import tool_test_main

BIN = None
EXAMPLE = None
RUN_LIMIT = 120.0

SHOW_WINDOW = (" if (collapsed of browser window 1) is true then \n"
               " set visible of browser window 1 to true \n"
               " end if \n"
               " activate \n")


def playlist_script(playlist):
    return 'tell application "Melvano" \n' + SHOW_WINDOW + " reveal playlist id " + playlist + "\nend tell"


def track_script(playlist, persistent):
    return ('tell application "Melvano"\n' + SHOW_WINDOW + " reveal (first track of (playlist id " + playlist +
            ') whose persistent ID is "' + persistent + '")\nend tell')


class MenuCommands(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ovbrowse-menus-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        for sub in ("prefs", "data", "sys", "config", "home"):
            os.mkdir(os.path.join(self.dir, sub))
        self.env = dict(os.environ)
        self.env.update({
            "OV_PREFERENCES_DIR": os.path.join(self.dir, "prefs"),
            "XDG_DATA_HOME": os.path.join(self.dir, "data"),
            "XDG_DATA_DIRS": os.path.join(self.dir, "sys"),
            "XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
            "XDG_CONFIG_DIRS": os.path.join(self.dir, "config"),
            # A dry run asks nothing of any bus; should it try, it finds none.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.dir, "no-bus"),
            "LC_ALL": "en_US.UTF-8",
            "HOME": os.path.join(self.dir, "home"),
        })
        for v in ("OV_EXAMPLE_LIBRARY", "LANGUAGE"):
            self.env.pop(v, None)

    def ovbrowse(self, *args, library=None):
        r = subprocess.run([os.path.join(BIN, "ovbrowse"), *args, "--library", library or EXAMPLE],
                           env=self.env, capture_output=True, timeout=RUN_LIMIT)
        return r.returncode, r.stdout.decode(), r.stderr.decode()

    def requests(self, command, *args, library=None):
        """What the host was asked to do, in order: the lines after the command's prefix
        (the lines a request goes on to, as they stand)."""
        code, out, err = self.ovbrowse(command, *args, library=library)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, "")
        prefix = "ovbrowse " + command + ": "
        lines = err.splitlines()
        self.assertTrue(lines[0].startswith(prefix), err)
        return [l[len(prefix):] if l.startswith(prefix) else l for l in lines]

    def would_tell(self, script):
        """A dry run's account of a script: its lines, indented."""
        return ["would tell the player:"] + ["    " + l for l in script.split("\n")]

    def test_menus(self):
        cases = [
            (["Melvano"], "Group Context Menu\n  Open Melvano\n"),
            (["Mixtapes/Summer"], "Group Context Menu\n  Open in Melvano\n"),
            (["A59135AB15C7BE1F"], "Group Context Menu\n  Open in Melvano\n"),
            (["--track", "1001"], "Object Context Menu\n  Open in Melvano\n  Show in File Manager\n"),
            (["--track", "518920CAF9A1A755", "--in", "Mixtapes/Summer"],
             "Object Context Menu\n  Open in Melvano\n  Show in File Manager\n"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                code, out, err = self.ovbrowse("menu", *args)
                self.assertEqual((code, out), (0, expected), err)
        self.env["LC_ALL"] = "de_DE.UTF-8"
        code, out, _ = self.ovbrowse("menu", "--track", "1001")
        self.assertEqual(out, "Object Context Menu\n  In Melvano öffnen\n  Im Dateimanager zeigen\n")

    def test_open_dry_run(self):
        cases = [
            ("a group", ["Mixtapes/Summer"], playlist_script("7051")),
            ("the root", ["Melvano"], playlist_script("7003")),
            ("a track in a group", ["--track", "1061", "--in", "Mixtapes/Summer"],
             track_script("7051", "518920CAF9A1A755")),
            # From the root, the first other group that holds the track gives the playlist.
            ("a track from the root", ["--track", "1001", "--in", "Melvano"], track_script("7006", "EC95C94B93A8ADA3")),
            ("a track without a group", ["--track", "EC95C94B93A8ADA3"], track_script("7006", "EC95C94B93A8ADA3")),
        ]
        for name, args, script in cases:
            with self.subTest(name):
                lines = self.requests("open", "--dry-run", *args)
                self.assertEqual(lines[0], "notified willOpenOrRevealInSourceNotification")
                told = self.would_tell(script)
                self.assertEqual(lines[1:1 + len(told)], told)
                self.assertEqual(len(lines), len(told) + 2, lines)
                self.assertTrue(lines[-1].startswith("  by: call org.mpris.MediaPlayer2.* /org/mpris/MediaPlayer2 "
                                                     "org.mpris.MediaPlayer2.Raise()"), lines[-1])

    def test_reveal_dry_run(self):
        lines = self.requests("reveal", "--dry-run", "--track", "1001")
        self.assertEqual(lines, [
            "notified willOpenOrRevealInSourceNotification",
            "would ask the file manager to show /home/alex/Music/Melvano/Melvano Media/Music/The Velvet Harbor/"
            "Lanterns/01 Northern Lights.m4a",
            "  by: call org.freedesktop.FileManager1 /org/freedesktop/FileManager1 "
            'org.freedesktop.FileManager1.ShowItems(["file:///home/alex/Music/Melvano/Melvano%20Media/Music/'
            'The%20Velvet%20Harbor/Lanterns/01%20Northern%20Lights.m4a"], "")',
        ])

    def test_nothing_started_is_a_failure(self):
        # No player, no desktop entry, no file manager, no session bus: each action says
        # what it tried, and exits 1.
        cases = [
            (["open", "--track", "1001"], "tried to tell the player (no application named Melvano)"),
            (["open", "Mixtapes/Summer"], "tried to tell the player (no application named Melvano)"),
            (["reveal", "--track", "1001"],
             "tried to ask the file manager to show /home/alex/Music/Melvano/Melvano Media/Music/The Velvet Harbor/"
             "Lanterns/01 Northern Lights.m4a, else open its folder (no application opens folders)"),
        ]
        for args, tried in cases:
            with self.subTest(args=args):
                code, out, err = self.ovbrowse(*args)
                self.assertEqual((code, out), (1, ""), err)
                self.assertEqual(err.splitlines()[-1], "ovbrowse %s: nothing was started: %s" % (args[0], tried))
        # As a user runs it: a fresh home and none of the test variables (no bus, still).
        self.env = {k: v for k, v in self.env.items() if not k.startswith(("OV_", "XDG_"))}
        code, out, err = self.ovbrowse("open", "--track", "1001")
        self.assertEqual((code, out), (1, ""), err)
        self.assertTrue(err.splitlines()[-1].startswith("ovbrowse open: nothing was started: "), err)
        old = self.older_library()
        code, _, err = self.ovbrowse("open", "--track", "1001", library=old)
        self.assertEqual(code, 1, err)
        self.assertEqual(err.splitlines()[-1], "ovbrowse open: nothing was started: tried to open /home/alex/Music/"
                         "Melvano/Melvano Media/Music/The Velvet Harbor/Lanterns/01 Northern Lights.m4a with Melvano "
                         "(no application named Melvano)")

    def older_library(self):
        with open(EXAMPLE, encoding="utf-8") as f:
            text = f.read()
        old = os.path.join(self.dir, "Library.xml")
        with open(old, "w", encoding="utf-8") as f:
            f.write(text.replace("<string>12.9.5.5</string>", "<string>7.1.3</string>", 1))
        return old

    def test_older_versions_launch_the_player(self):
        old = self.older_library()
        # The player's Exec line writes into a pipe the test holds open: its end shows
        # at once that the player was started, and its silence that it was not.
        pipe = os.path.join(self.dir, "started")
        os.mkfifo(pipe)
        reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        apps = os.path.join(self.dir, "data", "applications")
        os.mkdir(apps)
        with open(os.path.join(apps, "melvano.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Melvano\nExec=cp /dev/null " + pipe + " %F\n")
        home = self.env["HOME"]
        start = '  by: start ["cp", "/dev/null", "%s"%s] in %s'
        lines = self.requests("open", "--dry-run", "Mixtapes/Summer", library=old)
        self.assertEqual(lines, ["notified willOpenOrRevealInSourceNotification", "would start Melvano",
                                 start % (pipe, "", home)])
        song = "/home/alex/Music/Melvano/Melvano Media/Music/The Velvet Harbor/Lanterns/01 Northern Lights.m4a"
        lines = self.requests("open", "--dry-run", "--track", "1001", library=old)
        self.assertEqual(lines[1:], ["would open %s with Melvano" % song, start % (pipe, ', "%s"' % song, home)])
        self.assertEqual(select.select([reader], [], [], 0)[0], [], "a dry run starts nothing")
        # For real: the player's entry is started, detached, and the command succeeds.
        lines = self.requests("open", "Mixtapes/Summer", library=old)
        self.assertEqual(lines[1:], [start[len("  by: "):] % (pipe, "", home)])
        self.assertEqual(select.select([reader], [], [], RUN_LIMIT)[0], [reader], "the player's Exec line ran")

    def test_ids_that_are_not_ids_do_nothing(self):
        with open(EXAMPLE, encoding="utf-8") as f:
            text = f.read()
        damaged = os.path.join(self.dir, "Library.xml")
        playlist = "<key>Playlist ID</key><integer>7051</integer>"
        track = "<key>Persistent ID</key><string>EC95C94B93A8ADA3</string>"
        self.assertIn(playlist, text)
        self.assertIn(track, text)
        with open(damaged, "w", encoding="utf-8") as f:
            f.write(text.replace(playlist, "<key>Playlist ID</key><string>7051\n beep</string>", 1)
                        .replace(track, '<key>Persistent ID</key><string>X") &amp; beep</string>', 1))
        for args in (["Mixtapes/Summer"], ["--track", "1001", "--in", "Music"]):
            with self.subTest(args=args):
                code, out, err = self.ovbrowse("open", "--dry-run", *args, library=damaged)
                self.assertEqual((code, out), (1, ""), err)
                self.assertEqual(err.splitlines()[-1], "ovbrowse open: the plug-in asked the host for nothing")
                self.assertNotIn("notified", err)

    def test_errors(self):
        cases = [
            (["open"], 2, "ovbrowse open: needs GROUP or --track ID"),
            (["open", "Melvano", "--track", "1001"], 2, "ovbrowse open: needs GROUP or --track ID"),
            (["reveal", "Melvano"], 2, "ovbrowse reveal: needs --track ID"),
            (["menu", "Melvano", "--in", "Music"], 2, "ovbrowse menu: --in goes with --track"),
            (["menu", "--dry-run", "Melvano"], 2, "ovbrowse menu: unknown option --dry-run"),
            (["open", "No/Such/Group"], 1, "ovbrowse open: no group No/Such/Group"),
            (["reveal", "--track", "999999"], 1, "ovbrowse reveal: no track 999999"),
            (["menu", "--track", "1001", "--in", "Podcasts"], 1, "ovbrowse menu: track 1001 is not in Podcasts"),
            (["open", "--track", "1001", "--in", "Mixtapes/Road Trip", "--dry-run"], 1,
             "ovbrowse open: track 1001 is not in Mixtapes/Road Trip"),
            # In the library, left out by the plug-in: the command says why.
            (["menu", "--track", "0cb56d3ffa699a3f"], 1,
             "ovbrowse menu: no track 0cb56d3ffa699a3f: an audiobook in a protected format is not shown"),
            (["reveal", "--track", "1117"], 1,
             "ovbrowse reveal: no track 1117: a track whose location is not a file URL"),
            (["open", "--track", "1001", "--in", "Nowhere"], 1, "ovbrowse open: no group Nowhere"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                got, out, err = self.ovbrowse(*args)
                self.assertEqual(got, code, err)
                self.assertEqual(out, "")
                self.assertTrue(err.splitlines()[-1].startswith(message), err)


if __name__ == "__main__":
    tool_test_main.run(sys.modules[__name__], verbosity=2)
