#!/usr/bin/env python3
#===- test_ovplist.py - ovplist convert as a user runs it ---*- Python -*-===#
"""ovplist convert writes only regular files, follows links, keeps permissions and
refuses texts that XML cannot carry; every command reads the JSON ovplist writes and
standard input. Run: test_ovplist.py --bin DIR --example LIBRARY --fixtures DIR"""

import argparse
import datetime
import glob
import os
import plistlib
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

BIN = None
EXAMPLE = None
FIXTURES = None
RUN_LIMIT = 120.0


def ovplist(*args, stdin=None, umask=None):
    def set_umask():
        if umask is not None:
            os.umask(umask)
    return subprocess.run([os.path.join(BIN, "ovplist"), *args], input=stdin, capture_output=True,
                          timeout=RUN_LIMIT, preexec_fn=set_umask)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class ConvertTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ovplist-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.example = plistlib.loads(read_bytes(EXAMPLE))

    def path(self, name):
        return os.path.join(self.dir, name)

    def assert_refused(self, r, *words):
        self.assertEqual(r.returncode, 1, r.stderr)
        line = r.stderr.decode()
        self.assertEqual(line.count("\n"), 1, line)
        self.assertTrue(line.startswith("ovplist convert: "), line)
        for w in words:
            self.assertIn(w, line)

    def no_temporary_files(self):
        self.assertEqual([n for n in os.listdir(self.dir) if ".tmp" in n], [])

    def test_onto_a_symlink_the_target_is_replaced_and_the_link_kept(self):
        target = self.path("target.plist")
        with open(target, "wb") as f:
            f.write(b"old")
        os.chmod(target, 0o640)
        os.symlink("target.plist", self.path("link.plist"))
        r = ovplist("convert", EXAMPLE, "-o", self.path("link.plist"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.islink(self.path("link.plist")))
        self.assertEqual(plistlib.loads(read_bytes(target)), self.example)
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640, "the target's permissions are kept")
        self.no_temporary_files()

    def test_targets_that_are_not_regular_files_are_refused_untouched(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        cases = [("named pipe", fifo), ("folder", self.dir)]
        if os.geteuid() == 0:
            device = self.path("null-device")
            os.mknod(device, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            cases.append(("character device", device))
        for kind, target in cases:
            with self.subTest(kind):
                before = os.lstat(target)
                self.assert_refused(ovplist("convert", EXAMPLE, "-o", target), kind, "not replaced")
                after = os.lstat(target)
                self.assertEqual((before.st_ino, before.st_mode), (after.st_ino, after.st_mode))
        self.no_temporary_files()

    def test_a_new_file_gets_the_permissions_of_the_umask(self):
        for umask, mode in ((0o022, 0o644), (0o077, 0o600), (0o002, 0o664)):
            with self.subTest(oct(umask)):
                out = self.path("new-%o.plist" % umask)
                r = ovplist("convert", EXAMPLE, "-o", out, umask=umask)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), mode)

    def test_standard_input_and_output(self):
        r = ovplist("convert", "-", "-o", "-", stdin=read_bytes(EXAMPLE))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(plistlib.loads(r.stdout), self.example)
        binary = plistlib.dumps(self.example, fmt=plistlib.FMT_BINARY)
        r = ovplist("convert", "-", "-o", "-", stdin=binary)
        self.assertEqual(plistlib.loads(r.stdout), self.example, "binary in, XML out")

    def test_json_format_is_what_json_writes(self):
        r = ovplist("convert", EXAMPLE, "-o", "-", "--format", "json")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, ovplist("json", EXAMPLE, "--pretty").stdout)

    def test_a_control_character_is_refused_with_its_key_path(self):
        source = self.path("controls.plist")
        out = self.path("out.plist")
        cases = [({"Tracks": {"12": {"Name": "bell\x07"}}}, "Tracks.12.Name"),
                 ({"List": ["fine", "esc\x1b"]}, "List[1]"),
                 ({"key\x01": 1}, "key\\u0001"),
                 ({"Tracks": {"7": {"Name": "not\ufffea character"}}}, "Tracks.7.Name"),
                 ({"List": ["\uffff"]}, "List[0]")]
        for value, where in cases:
            with self.subTest(where):
                with open(source, "wb") as f:
                    f.write(plistlib.dumps(value, fmt=plistlib.FMT_BINARY))
                self.assert_refused(ovplist("convert", source, "-o", out), where, "XML cannot carry", "--format binary")
                self.assertFalse(os.path.exists(out))
                r = ovplist("convert", source, "-o", "-", "--format", "json")
                self.assertEqual(r.returncode, 0, r.stderr)
        # Tab, line feed and carriage return are fine.
        with open(source, "wb") as f:
            f.write(plistlib.dumps({"Name": "a\tb\nc\rd"}, fmt=plistlib.FMT_BINARY))
        self.assertEqual(ovplist("convert", source, "-o", out).returncode, 0)

    def test_binary_output_reads_back_equal_on_the_corpus(self):
        corpus = sorted(glob.glob(os.path.join(FIXTURES, "**", "*"), recursive=True))
        corpus = [p for p in corpus if os.path.isfile(p) and ovplist("lint", p).returncode == 0] + [EXAMPLE]
        self.assertGreater(len(corpus), 5)
        out = self.path("out.bplist")
        for source in corpus:
            with self.subTest(os.path.relpath(source, FIXTURES)):
                r = ovplist("convert", source, "-o", out, "--format", "binary")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(read_bytes(out).startswith(b"bplist00"))
                self.assertEqual(ovplist("json", out).stdout, ovplist("json", source).stdout, "our reader")
                try:
                    expected = plistlib.loads(read_bytes(source))
                except Exception:
                    continue  # beyond plistlib (a NaN, an integer it cannot hold)
                # repr: a NaN equals itself there, and dictionaries keep their order.
                self.assertEqual(repr(plistlib.loads(read_bytes(out))), repr(expected), "plistlib")

    def test_binary_output_of_values_at_the_edges(self):
        value = {"big": 2 ** 64 - 1, "negative": -(2 ** 63), "small": 255, "wide": 2 ** 32,
                 "astral": "smile \U0001F600", "accented": "caf\u00e9", "long ascii": "x" * 300,
                 "date": datetime.datetime(2001, 1, 1, 0, 0, 1), "old date": datetime.datetime(1900, 5, 6, 7, 8, 9),
                 "data": bytes(range(256)), "empty": {}, "list": list(range(40)), "real": 0.1, "no": False}
        source = self.path("edges.plist")
        with open(source, "wb") as f:
            f.write(plistlib.dumps(value))
        r = ovplist("convert", source, "-o", "-", "--format", "binary")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(plistlib.loads(r.stdout), value)

    def test_get_prints_one_value(self):
        value = {"Tracks": {"12": {"Name": "a b", "Total Time": 1000, "Date": datetime.datetime(2001, 1, 1),
                                   "Rate": 1000.0}},
                 "Playlists": [{"Name": "x"}, {"Name": "y"}]}
        xml = self.path("get.plist")
        with open(xml, "wb") as f:
            f.write(plistlib.dumps(value))
        as_json = self.path("get.json")
        with open(as_json, "wb") as f:
            f.write(ovplist("json", xml).stdout)
        for source in (xml, as_json):
            with self.subTest(os.path.basename(source)):
                self.get_cases(source)
        r = ovplist("get", "-", "Playlists.0.Name", stdin=read_bytes(as_json))
        self.assertEqual((r.returncode, r.stdout), (0, b"x\n"), r.stderr)

    def get_cases(self, source):
        cases = [("Tracks.12.Name", 0, b"a b\n"), ("Tracks.12.Total Time", 0, b"1000\n"),
                 ("Playlists[1].Name", 0, b"y\n"), ("Playlists.1.Name", 0, b"y\n"), ("Playlists[1]", 0, b'{"Name":"y"}\n'),
                 ("Tracks.12.Date", 0, b'{"$date":"2001-01-01T00:00:00Z"}\n'), ("Tracks.12.Rate", 0, b"1000.0\n"),
                 ("Tracks.13", 1, b""), ("Playlists[2]", 1, b""), ("Playlists.2", 1, b""), ("Tracks[0]", 1, b""),
                 ("Playlists.x", 1, b"")]
        for keypath, code, out in cases:
            with self.subTest(keypath):
                r = ovplist("get", source, keypath)
                self.assertEqual((r.returncode, r.stdout), (code, out), r.stderr)

    def test_json_is_read_back_as_it_was_written(self):
        as_json = self.path("library.json")
        with open(as_json, "wb") as f:
            f.write(ovplist("json", EXAMPLE, "--pretty").stdout)
        out = self.path("back.plist")
        r = ovplist("convert", as_json, "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(plistlib.loads(read_bytes(out)), self.example)
        self.assertEqual(ovplist("json", out).stdout, ovplist("json", EXAMPLE).stdout)
        r = ovplist("convert", "-", "-o", "-", "--format", "binary", stdin=ovplist("json", EXAMPLE).stdout)
        self.assertEqual(plistlib.loads(r.stdout), self.example, "JSON on standard input")
        # Types survive: a whole real stays a real, a date a date, data data.
        value = {"real": 1000.0, "negative zero": -0.0, "integer": 1000, "date": datetime.datetime(1, 1, 1),
                 "data": b"\x00\xff", "text": "caf\u00e9 \U0001F600 \"q\"\n", "big": 2 ** 64 - 1, "empty": {},
                 "looks like a date": {"$date": 5}, "not only a date": {"$date": "x", "b": 1}}
        source = self.path("types.plist")
        with open(source, "wb") as f:
            f.write(plistlib.dumps(value, sort_keys=False))
        compact = ovplist("json", source).stdout
        self.assertIn(b'"real":1000.0,"negative zero":-0.0,"integer":1000,"date":{"$date":"0001-01-01T00:00:00Z"}',
                      compact)
        self.assertIn(b'{"$data":"AP8="}', compact)
        pretty = ovplist("json", source, "--pretty").stdout
        self.assertIn(b'"date": {"$date": "0001-01-01T00:00:00Z"}', pretty)
        for text in (compact, pretty):
            r = ovplist("convert", "-", "-o", "-", stdin=text)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(repr(plistlib.loads(r.stdout)), repr(value))

    def test_lint_reads_json_and_standard_input_and_says_where_json_is_damaged(self):
        good = ovplist("json", EXAMPLE).stdout
        path = self.path("good.json")
        with open(path, "wb") as f:
            f.write(good)
        r = ovplist("lint", path, "-", stdin=read_bytes(EXAMPLE))
        self.assertEqual((r.returncode, r.stdout.decode()), (0, "%s: OK\n-: OK\n" % path), r.stderr)
        cases = [(b'{"a": 1,\n "b": nul}', "line 2, column 7"), (b'{"a": [1, 2}', "line 1, column 12"),
                 (b'[1, 2] 3', "line 1, column 8"), (b'{"d": {"$date": "2001-13-01T00:00:00Z"}}', "line 1, column 17"),
                 (b'{"d": {"$data": "@@"}}', "line 1, column 17"), (b'[null]', "line 1, column 2"),
                 (b'["\\ud800"]', "line 1, column 3"), (b'[1e999]', "line 1, column 2"),
                 (b'[18446744073709551616]', "line 1, column 2"), (b'{"a": "', "line 1, column 8"),
                 (b'[' * 600, "line 1, column 513")]
        for text, where in cases:
            with self.subTest(text[:40]):
                r = ovplist("lint", "-", stdin=text)
                self.assertEqual(r.returncode, 1)
                self.assertTrue(r.stdout.decode().startswith("-: error at %s: " % where), r.stdout)
                self.assertEqual(r.stdout.count(b"\n"), 1)
                r = ovplist("convert", "-", "-o", self.path("never.plist"), stdin=text)
                self.assertEqual(r.returncode, 1)
                self.assertIn("standard input: error at " + where, r.stderr.decode())
                self.assertFalse(os.path.exists(self.path("never.plist")))

    def test_stats_gives_sizes_in_units(self):
        r = ovplist("stats", EXAMPLE)
        self.assertEqual(r.returncode, 0, r.stderr)
        text = r.stdout.decode()
        size = os.path.getsize(EXAMPLE)
        self.assertIn("input: %.1f KB\n" % (size / 1e3), text)
        self.assertRegex(text, r"nodes: \d+ \(\d+(\.\d)? KB\)\n")
        self.assertRegex(text, r"peak memory: \d+\.\d MB\n")
        r = ovplist("stats", EXAMPLE, "--json")
        self.assertIn('"inputBytes":%d' % size, r.stdout.decode())

    def test_the_command_line_follows_the_conventions(self):
        for command in ("lint", "json", "convert", "get", "stats"):
            with self.subTest(command):
                r = ovplist(command, "--version")
                self.assertEqual(r.returncode, 0)
                self.assertRegex(r.stdout.decode(), r"^ovplist 0\.\d+\.\d+\n$")
                self.assertEqual(ovplist("help", command).stdout, ovplist(command, "--help").stdout)
                self.assertTrue(ovplist(command, "-h").stdout.startswith(b"usage: ovplist " + command.encode()))
        r = ovplist("lnit", EXAMPLE)
        self.assertEqual(r.returncode, 2)
        self.assertIn("did you mean 'lint'?", r.stderr.decode())
        odd = self.path("-odd.plist")
        shutil.copy(EXAMPLE, odd)
        r = subprocess.run([os.path.join(BIN, "ovplist"), "lint", "--", "-odd.plist"], cwd=self.dir,
                           capture_output=True, timeout=RUN_LIMIT)
        self.assertEqual((r.returncode, r.stdout), (0, b"-odd.plist: OK\n"), r.stderr)

    def test_usage_errors_exit_2(self):
        for args in (["convert"], ["convert", EXAMPLE], ["convert", EXAMPLE, "-o"],
                     ["convert", EXAMPLE, "-o", "x", "--format", "yaml"], ["convert", EXAMPLE, "-o", "x", "--bogus"]):
            with self.subTest(" ".join(args[1:])):
                r = ovplist(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, b"")


def main():
    global BIN, EXAMPLE, FIXTURES
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--example", required=True)
    parser.add_argument("--fixtures", required=True, help="the property-list corpus")
    args, rest = parser.parse_known_args()
    BIN = os.path.abspath(args.bin)
    FIXTURES = os.path.abspath(args.fixtures)
    EXAMPLE = os.path.abspath(args.example)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
