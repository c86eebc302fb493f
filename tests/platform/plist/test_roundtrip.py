#!/usr/bin/env python3
#===- test_roundtrip.py - hostile values through every writer and reader ---*- Python -*-===#
"""Property lists of hostile values (integer and real boundaries, -0.0, NaN, dates from year
1 to 9999, U+FFFE, long strings, deep nesting, shared objects) written by each writer --
Python's plistlib, libplist's plistutil and ovplist -- and read by each reader, compared
value by value. Run: test_roundtrip.py --ovplist PATH"""

import argparse
import base64
import datetime
import json
import os
import plistlib
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

OVPLIST = None
PLISTUTIL = shutil.which("plistutil")
RUN_LIMIT = 120.0


def run(*args, stdin=None):
    return subprocess.run(list(args), input=stdin, capture_output=True, timeout=RUN_LIMIT)


def ovplist(*args, stdin=None):
    return run(OVPLIST, *args, stdin=stdin)


def nested(depth):
    v = ["bottom"]
    for _ in range(depth):
        v = [v]
    return v


# name, value: each is written as {"v": value}.
HOSTILE = [
    ("int64 min", -2 ** 63), ("int64 max", 2 ** 63 - 1), ("uint64 max", 2 ** 64 - 1), ("2^53 + 1", 2 ** 53 + 1),
    ("zero", 0), ("real 1000.0", 1000.0), ("real -0.0", -0.0), ("real 0.0", 0.0), ("NaN", float("nan")),
    ("inf", float("inf")), ("-inf", float("-inf")), ("largest real", 1.7976931348623157e308),
    ("smallest subnormal", 5e-324), ("real 0.1", 0.1), ("real 2^63", 2.0 ** 63),
    ("year 1", datetime.datetime(1, 1, 1)), ("year 9999", datetime.datetime(9999, 12, 31, 23, 59, 59)),
    ("before 1970", datetime.datetime(1900, 2, 28, 23, 59, 59)), ("leap day", datetime.datetime(2000, 2, 29, 12)),
    ("U+FFFE", "a\ufffeb"), ("U+FFFF", "\uffff"), ("U+FFFD", "\ufffd"), ("astral", "\U0001F600\U0010FFFF"),
    ("long ascii", "x" * 200000), ("long non-ascii", "\u00e9\u4e2d" * 50000), ("empty string", ""),
    ("XML specials", "<&>\"' ]]> &amp;"), ("data", bytes(range(256)) * 40), ("empty data", b""),
    ("deep nesting", nested(300)), ("key U+FFFE", {"k\ufffe": 1}), ("empty containers", [[], {}, [{}]]),
]

# What another implementation does that is its own fault, not a disagreement of ours:
# (writer, value name) -> why the pair is left out.
THEIR_FAULTS = {
    ("libplist xml", "real -0.0"): "libplist's XML writer drops the sign of -0.0",
    ("libplist xml", "year 1"): "libplist's XML writer writes year 1 without its four digits",
}

NON_XML = {"U+FFFE", "U+FFFF", "key U+FFFE"}


def to_python(v):
    """ovplist's JSON back to plistlib's values."""
    if isinstance(v, dict):
        if len(v) == 1:
            (tag, text), = v.items()
            if tag == "$date":
                return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ")
            if tag == "$data":
                return base64.b64decode(text)
            if tag == "$real":
                return float(text)
        return {k: to_python(x) for k, x in v.items()}
    if isinstance(v, list):
        return [to_python(x) for x in v]
    return v


class Scratch:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="ovplist-roundtrip-")

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def close(self):
        shutil.rmtree(self.dir, True)


class Refused(Exception):
    pass


def ours_convert(scratch, data, fmt):
    source = scratch.write("in", data)
    r = ovplist("convert", source, "-o", "-", "--format", fmt)
    if r.returncode != 0:
        raise Refused(r.stderr.decode())
    return r.stdout


def plistutil(scratch, data, fmt):
    source = scratch.write("in-libplist", data)
    out = scratch.path("out-libplist")
    r = run(PLISTUTIL, "-i", source, "-o", out, "-f", fmt)
    if r.returncode != 0 or not os.path.exists(out):
        raise Refused(r.stderr.decode())
    with open(out, "rb") as f:
        data = f.read()
    os.unlink(out)
    return data


WRITERS = {
    "plistlib xml": lambda s, v: plistlib.dumps(v, sort_keys=False),
    "plistlib binary": lambda s, v: plistlib.dumps(v, fmt=plistlib.FMT_BINARY, sort_keys=False),
    "ovplist xml": lambda s, v: ours_convert(s, plistlib.dumps(v, fmt=plistlib.FMT_BINARY, sort_keys=False), "xml"),
    "ovplist binary": lambda s, v: ours_convert(s, plistlib.dumps(v, fmt=plistlib.FMT_BINARY, sort_keys=False), "binary"),
    # ovplist json, then that JSON converted back: types and values must survive it.
    "ovplist json": lambda s, v: ours_convert(s, ours_convert(s, plistlib.dumps(v, fmt=plistlib.FMT_BINARY, sort_keys=False), "json"),
                                              "binary"),
    "libplist xml": lambda s, v: plistutil(s, plistlib.dumps(v, fmt=plistlib.FMT_BINARY, sort_keys=False), "xml"),
    "libplist binary": lambda s, v: plistutil(s, plistlib.dumps(v, sort_keys=False), "bin"),
}


def read_ours(scratch, data):
    r = ovplist("json", scratch.write("read", data))
    if r.returncode != 0:
        raise Refused(r.stderr.decode())
    return to_python(json.loads(r.stdout))


def read_plistlib(scratch, data):
    try:
        return plistlib.loads(data)
    except Exception as e:  # expat's and plistlib's own refusals
        raise Refused(str(e))


READERS = {
    "ovplist": read_ours,
    "plistlib": read_plistlib,
    # libplist reads and writes its binary form, which plistlib then reads.
    "libplist": lambda s, data: read_plistlib(s, plistutil(s, data, "bin")),
}


@unittest.skipUnless(PLISTUTIL, "plistutil (Debian package libplist-utils) is needed")
class RoundTripTest(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.close)

    def test_every_writer_and_reader_agree_on_hostile_values(self):
        agreed = 0
        for name, value in HOSTILE:
            document = {"v": value}
            for writer, write in WRITERS.items():
                if (writer, name) in THEIR_FAULTS:
                    continue
                xml_writer = writer.endswith("xml")
                with self.subTest(value=name, writer=writer):
                    try:
                        data = write(self.scratch, document)
                    except Refused as e:
                        # Ours refuses to write what XML cannot carry, saying where and what to do.
                        self.assertTrue(writer == "ovplist xml" and name in NON_XML, str(e))
                        self.assertIn("--format binary", str(e))
                        self.assertIn("v" if name != "key U+FFFE" else "k", str(e))
                        continue
                    for reader, read in READERS.items():
                        with self.subTest(reader=reader):
                            if xml_writer and name in NON_XML:
                                # XML 1.0 has no such character: expat and ours refuse it.
                                if reader == "libplist":
                                    continue  # libplist's parser does not check characters
                                with self.assertRaises(Refused) as refused:
                                    read(self.scratch, data)
                                if reader == "ovplist":
                                    self.assertRegex(str(refused.exception), r"line \d+, column \d+: U\+FFF[EF]")
                                continue
                            got = read(self.scratch, data)
                            # repr: a NaN equals itself, -0.0 is not 0.0, 1000.0 is not 1000.
                            self.assertEqual(repr(got), repr(document))
                            agreed += 1
        self.assertGreater(agreed, len(HOSTILE) * len(WRITERS) * 2)

    def test_shared_objects_read_back_everywhere(self):
        shared = {"one": "x" * 1000}
        name = "N" * 5000
        cases = [
            ("a string of 1,000 bytes 100 times", ["x" * 1000] * 100),
            ("a dictionary shared 1,000 times", [{"k%d" % i: i for i in range(100)}] * 1000),
            ("shared containers inside shared containers", [[shared] * 50] * 50),
            ("playlists sharing one long name", {"Playlists": [{"Name": name, "ID": i} for i in range(2000)]}),
        ]
        for title, value in cases:
            plistlib_binary = plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=False)
            sources = {"plistlib": plistlib_binary,
                       "libplist": plistutil(self.scratch, plistlib_binary, "bin"),
                       "ovplist": ours_convert(self.scratch, plistlib.dumps(value, sort_keys=False), "binary")}
            for writer, data in sources.items():
                with self.subTest(title, writer=writer):
                    path = self.scratch.write("shared.bplist", data)
                    r = ovplist("lint", path)
                    self.assertEqual(r.returncode, 0, r.stdout)
                    self.assertEqual(repr(read_ours(self.scratch, data)), repr(value))
                    ours = ours_convert(self.scratch, data, "binary")
                    # Ours writes what the list shares once.
                    self.assertLessEqual(len(ours), 2 * len(data) + 256)
                    for reader in ("plistlib", "libplist"):
                        self.assertEqual(repr(READERS[reader](self.scratch, ours)), repr(value), reader)

    def test_shared_objects_that_expand_too_far_are_refused_where_they_are_written_out(self):
        bomb = [True]
        for _ in range(10):
            bomb = [bomb] * 200  # 200^10 values, one object per level
        data = plistlib.dumps(bomb, fmt=plistlib.FMT_BINARY, sort_keys=False)
        path = self.scratch.write("bomb.bplist", data)
        self.assertLess(len(data), 8192)
        self.assertEqual(ovplist("lint", path).returncode, 0, "the document holds each object once")
        r = ovplist("convert", path, "-o", "-", "--format", "binary")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertLess(len(r.stdout), 2 * len(data))
        for command in (["json", path], ["convert", path, "-o", "-"], ["stats", path]):
            with self.subTest(command[0]):
                r = ovplist(*command)
                self.assertEqual(r.returncode, 1, r.stderr)
                line = r.stderr.decode()
                self.assertEqual(line.count("\n"), 1, line)
                self.assertRegex(line, r"error at byte \d+: shared objects expand to more than 1073741824 bytes")
                self.assertIn("--max-expansion", line)
        # get writes out only the value asked for.
        beside = self.scratch.write("beside.bplist", plistlib.dumps({"bomb": bomb, "name": "small", "deep": bomb[0][0][0][0][0][0][0][0]},
                                                                      fmt=plistlib.FMT_BINARY, sort_keys=False))
        cases = [("name", 0, "small\n"), ("deep.199.0", 0, "[true]\n"), ("bomb.0", 1, "")]
        for keypath, status, out in cases:
            with self.subTest(keypath):
                r = ovplist("get", beside, keypath)
                self.assertEqual((r.returncode, r.stdout.decode()), (status, out), r.stderr)
                if status:
                    self.assertIn("expand to more than 1073741824 bytes (a larger --max-expansion", r.stderr.decode())
        # A limit is the user's to set.
        twice = plistlib.dumps(["y" * 100000] * 20, fmt=plistlib.FMT_BINARY, sort_keys=False)
        path = self.scratch.write("twice.bplist", twice)
        self.assertEqual(ovplist("json", path, "--max-expansion", "1M").returncode, 1)
        self.assertEqual(ovplist("json", path, "--max-expansion", "3M").returncode, 0)
        r = ovplist("json", path, "--max-expansion", "lots")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--max-expansion", r.stderr.decode())

    def test_binary_dates_outside_the_years_1_to_9999_are_refused_with_their_offset(self):
        good = plistlib.dumps({"d": datetime.datetime(2001, 1, 1)}, fmt=plistlib.FMT_BINARY)
        at = good.index(b"\x33" + bytes(8))
        cases = [("NaN", float("nan"), "not a number"), ("year 10000", 253402300800.0 - 978307200.0, "outside"),
                 ("before year 1", -62135596801.0 - 978307200.0, "outside"), ("inf", float("inf"), "outside")]
        for title, seconds, reason in cases:
            with self.subTest(title):
                data = good[:at + 1] + struct.pack(">d", seconds) + good[at + 9:]
                path = self.scratch.write("date.bplist", data)
                r = ovplist("lint", path)
                self.assertEqual(r.returncode, 1)
                self.assertIn("error at byte %d: date" % at, r.stdout.decode())
                self.assertIn(reason, r.stdout.decode())
                with self.assertRaises(Exception):
                    plistlib.loads(data)  # plistlib cannot make a date of it either
        # The edges themselves read.
        for edge in (datetime.datetime(1, 1, 1), datetime.datetime(9999, 12, 31, 23, 59, 59)):
            path = self.scratch.write("edge.bplist", plistlib.dumps({"d": edge}, fmt=plistlib.FMT_BINARY, sort_keys=False))
            self.assertEqual(ovplist("lint", path).returncode, 0, edge)


def main():
    global OVPLIST
    parser = argparse.ArgumentParser()
    parser.add_argument("--ovplist", required=True)
    args, rest = parser.parse_known_args()
    OVPLIST = os.path.abspath(args.ovplist)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
