#!/usr/bin/env python3
#===- bench/serve/sort.py - ovbrowse serve's sorted pages of a large group ---===#
"""Serves a make-library file (made here unless --library names one), finds its largest
group and asks for the first page (200 rows) of it sorted by each column, ascending, then
descending, then the next page of that; then a search sorted by name, and a group's albums.
Each figure is the median over --runs fresh servers of the time from the request to the
whole answer on 127.0.0.1 (the server's time and a 200-row answer's transfer; an unsorted
page is given for comparison), and the server's resident memory at the end.

  bench/serve/sort.py --bin BUILD/bin [--tracks 100000] [--library PATH] [--runs 3]
"""

import argparse
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

COLUMNS = "name artist album time kind genre year rating plays added show season episode director".split()


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0


class Served:
    def __init__(self, ovbrowse, library, folder):
        env = dict(os.environ, HOME=folder, OV_PREFERENCES_DIR=os.path.join(folder, "prefs"))
        os.makedirs(env["OV_PREFERENCES_DIR"], exist_ok=True)
        self.proc = subprocess.Popen([ovbrowse, "serve", "--library", library, "--dry-run"], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        url = urllib.parse.urlsplit(self.proc.stdout.readline().decode().strip())
        self.proc.stdout.readline()
        self.conn = http.client.HTTPConnection("127.0.0.1", url.port, timeout=120)
        self.conn.request("GET", "/?token=" + urllib.parse.parse_qs(url.query)["token"][0],
                          headers={"Host": "127.0.0.1:%d" % url.port})
        token = re.search(rb'content="([0-9a-f]{64})"', self.conn.getresponse().read()).group(1).decode()
        self.headers = {"Host": "127.0.0.1:%d" % url.port, "X-OVBrowse-Token": token}

    def get(self, path):
        start = time.perf_counter()
        self.conn.request("GET", path, headers=self.headers)
        res = self.conn.getresponse()
        body = res.read()
        ms = (time.perf_counter() - start) * 1000
        if res.status != 200:
            raise SystemExit("%s answered %d: %s" % (path, res.status, body[:200]))
        return ms, json.loads(body)

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=60)


def largest_group(tree):
    best, stack = None, [tree["root"]]
    while stack:
        g = stack.pop()
        if best is None or g["count"] > best["count"]:
            best = g
        stack.extend(g["children"])
    return best


def one_run(ovbrowse, library, folder):
    s = Served(ovbrowse, library, folder)
    try:
        _, tree = s.get("/api/tree")
        group = largest_group(tree)
        page = "/api/objects?group=%s&limit=200" % group["key"]
        figures = {"rows": group["count"], "name": group["name"]}
        s.get(page)
        figures["unsorted"], _ = s.get(page)
        for column in COLUMNS:
            for order in ("asc", "desc"):
                figures["%s %s" % (column, order)], _ = s.get(page + "&sort=%s&order=%s" % (column, order))
            figures["%s next page" % column], _ = s.get(page + "&sort=%s&order=desc&offset=200" % column)
        figures["search 'a' by name"], _ = s.get(page + "&q=a&sort=name")
        figures["search 'lo' by artist"], _ = s.get(page + "&q=lo&sort=artist&order=desc")
        figures["albums"], albums = s.get("/api/albums?group=%s" % group["key"])
        figures["album count"] = len(albums["albums"])
        figures["resident MB"] = rss_mb(s.proc.pid)
        return figures
    finally:
        s.close()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--tracks", type=int, default=100000)
    parser.add_argument("--library")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--make-library",
                        default=os.environ.get("MAKE_LIBRARY", os.path.join(here, "../../../shared/tools/make-library")))
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="ov-sort-bench-")
    try:
        library = args.library
        if not library:
            library = os.path.join(folder, "Library.xml")
            subprocess.run([args.make_library, "--tracks", str(args.tracks), "--out", library], check=True)
        runs = [one_run(os.path.join(args.bin, "ovbrowse"), library, folder) for _ in range(args.runs)]
        print("largest group: %s, %d rows; median of %d runs, ms" % (runs[0]["name"], runs[0]["rows"], args.runs))
        for key in runs[0]:
            if key in ("rows", "name"):
                continue
            values = [r[key] for r in runs]
            print("%-24s %8.1f   (%s)" % (key, statistics.median(values), ", ".join("%.1f" % v for v in values)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
