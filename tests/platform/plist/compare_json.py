#!/usr/bin/env python3
"""Checks `ovplist json` against Python's plistlib on every file of the test corpus.

usage: compare_json.py OVPLIST FIXTURES_DIR

Every file in FIXTURES_DIR/valid must give, through `ovplist json`, the same value
that plistlib reads, converted the same way (dates {"$date": ...}, data {"$data": ...},
non-finite reals {"$real": ...}); dictionary order counts. Every file in
FIXTURES_DIR/invalid must make `ovplist json` exit 1 with one line on stderr.
"""
import base64
import datetime
import json
import math
import os
import plistlib
import subprocess
import sys


def convert(v):
    if isinstance(v, dict):
        return [(k, convert(x)) for k, x in v.items()]
    if isinstance(v, list):
        return [convert(x) for x in v]
    if isinstance(v, bool) or isinstance(v, (int, str)):
        return v
    if isinstance(v, float):
        if math.isnan(v):
            return {"$real": "nan"}
        if math.isinf(v):
            return {"$real": "inf" if v > 0 else "-inf"}
        return v
    if isinstance(v, datetime.datetime):
        return {"$date": "%04d-%02d-%02dT%02d:%02d:%02dZ" % (v.year, v.month, v.day, v.hour, v.minute, v.second)}
    if isinstance(v, bytes):
        return {"$data": base64.b64encode(v).decode("ascii")}
    raise TypeError("unexpected %r" % type(v))


def pairs(items):
    # Keeps the order of keys and tells the special objects from dictionaries.
    if len(items) == 1 and items[0][0] in ("$real", "$date", "$data"):
        return {items[0][0]: items[0][1]}
    return [(k, v) for k, v in items]


def same(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        if isinstance(a, int) and isinstance(b, int):
            return a == b
        return float(a) == float(b) and math.copysign(1, float(a)) == math.copysign(1, float(b))
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, tuple) and isinstance(b, tuple):
        return a[0] == b[0] and same(a[1], b[1])
    return type(a) is type(b) and a == b


def main():
    ovplist, root = sys.argv[1], sys.argv[2]
    failures = 0
    checked = 0
    for name in sorted(os.listdir(os.path.join(root, "valid"))):
        path = os.path.join(root, "valid", name)
        with open(path, "rb") as f:
            expected = convert(plistlib.load(f, dict_type=dict))
        p = subprocess.run([ovplist, "json", path], capture_output=True)
        checked += 1
        if p.returncode != 0:
            print("FAIL %s: exit %d: %s" % (name, p.returncode, p.stderr.decode(errors="replace").strip()))
            failures += 1
            continue
        ours = json.loads(p.stdout, object_pairs_hook=pairs)
        if not same(ours, expected):
            print("FAIL %s: JSON differs from plistlib\n  ours:     %.400s\n  plistlib: %.400s" % (name, ours, expected))
            failures += 1
    for name in sorted(os.listdir(os.path.join(root, "invalid"))):
        path = os.path.join(root, "invalid", name)
        p = subprocess.run([ovplist, "json", path], capture_output=True)
        checked += 1
        err = p.stderr.decode(errors="replace")
        if p.returncode != 1 or p.stdout or err.count("\n") != 1 or not err.startswith("ovplist json: "):
            print("FAIL %s: expected exit 1 and one error line, got exit %d, stderr %r" % (name, p.returncode, err))
            failures += 1
    print("%d passed, %d failed" % (checked - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
