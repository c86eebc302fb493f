#!/usr/bin/env python3
#===- bench/serve/soak.py - ovbrowse serve's resident memory over many rewrites ---===#
"""Serves a make-library file of TRACKS tracks while a client polls the tree and a page of
the root's tracks every 100 ms, and rewrites the file REWRITES times (a copy renamed over
it), each time waiting for the new generation. Prints the resident memory after each
rewrite (CSV: rewrite, seconds, MB), every answer's status count, and then the same for
`ovbrowse watch` over as many rewrites (or --watch-rewrites), with the ratio of the two
last figures.

  bench/serve/soak.py --bin BUILD/bin [--tracks 100000] [--rewrites 100] [--watch-rewrites N]
                      [--make-library PATH] [--folder DIR]
"""

import argparse
import collections
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "load"))
import watch_lines  # noqa: E402

MB = 1e6


def rss(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def settled_rss(pid):
    last, same, deadline = rss(pid), 0, time.monotonic() + 3.0
    while same < 10 and time.monotonic() < deadline:
        time.sleep(0.01)
        now = rss(pid)
        same = same + 1 if now == last else 0
        last = now
    return last


def rewrite(source, library):
    fresh = library + ".new"
    shutil.copyfile(source, fresh)
    os.rename(fresh, library)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--tracks", type=int, default=100000)
    parser.add_argument("--rewrites", type=int, default=100)
    parser.add_argument("--watch-rewrites", type=int, help="rewrites for watch (default: as many as for serve)")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--make-library", default=os.environ.get("MAKE_LIBRARY", os.path.join(here, "../../../shared/tools/make-library")))
    parser.add_argument("--folder")
    args = parser.parse_args()
    if args.watch_rewrites is None:
        args.watch_rewrites = args.rewrites
    folder = args.folder or tempfile.mkdtemp(prefix="ovbrowse-soak-")
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "library-%d.xml" % args.tracks)
    if not os.path.exists(source):
        subprocess.run([sys.executable, args.make_library, "--tracks", str(args.tracks), "--seed", "7", "--out", source],
                       check=True)
    library = os.path.join(folder, "soak.xml")
    shutil.copyfile(source, library)
    size = os.path.getsize(library)
    env = dict(os.environ, OV_PREFERENCES_DIR=os.path.join(folder, "prefs"))
    os.makedirs(env["OV_PREFERENCES_DIR"], exist_ok=True)
    ovbrowse = os.path.join(args.bin, "ovbrowse")

    proc = subprocess.Popen([ovbrowse, "serve", "--library", library, "--dry-run"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    url = urllib.parse.urlsplit(proc.stdout.readline().decode().strip())
    port = url.port
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    conn.request("GET", "/?token=" + urllib.parse.parse_qs(url.query)["token"][0],
                 headers={"Host": "127.0.0.1:%d" % port})
    token = re.search(rb'content="([0-9a-f]{64})"', conn.getresponse().read()).group(1).decode()
    headers = {"Host": "127.0.0.1:%d" % port, "X-OVBrowse-Token": token}
    statuses = collections.Counter()
    generation = [0]
    stop = threading.Event()

    def poll():
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
        while not stop.wait(0.1):
            try:
                c.request("GET", "/api/tree", headers=headers)
                res = c.getresponse()
                tree = json.loads(res.read())
                statuses[res.status] += 1
                generation[0] = tree["generation"]
                key = tree["root"]["key"]
                c.request("GET", "/api/objects?group=%s&limit=200" % key, headers=headers)
                res = c.getresponse()
                res.read()
                statuses[res.status] += 1
            except (OSError, ValueError, KeyError, TypeError):
                statuses["error"] += 1
                c.close()
                c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
        c.close()

    poller = threading.Thread(target=poll)
    poller.start()
    started = time.monotonic()
    print("file %.1f MB, %d tracks" % (size / MB, args.tracks))
    print("rewrite,seconds,serve_MB")
    while generation[0] < 1:
        time.sleep(0.05)
    print("0,%.1f,%.1f" % (time.monotonic() - started, settled_rss(proc.pid) / MB))
    for i in range(1, args.rewrites + 1):
        before = generation[0]
        rewrite(source, library)
        deadline = time.monotonic() + 300
        while generation[0] <= before and time.monotonic() < deadline:
            time.sleep(0.02)
        print("%d,%.1f,%.1f" % (i, time.monotonic() - started, settled_rss(proc.pid) / MB), flush=True)
    serve_last = settled_rss(proc.pid)
    stop.set()
    poller.join()
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=120)
    print("answers: %s" % dict(statuses))

    with watch_lines.Watch(ovbrowse, library, "soak.py") as watch:
        watch.next_line(300.0)
        print("rewrite,watch_MB")
        print("0,%.1f" % (settled_rss(watch.process.pid) / MB))
        for i in range(1, args.watch_rewrites + 1):
            rewrite(source, library)
            watch.next_line(300.0)
            print("%d,%.1f" % (i, settled_rss(watch.process.pid) / MB), flush=True)
        watch_last = settled_rss(watch.process.pid)
    print("after %d rewrites: serve %.1f MB, after %d: watch %.1f MB, serve/watch %.2f, serve/file %.2f"
          % (args.rewrites, serve_last / MB, args.watch_rewrites, watch_last / MB, serve_last / watch_last,
             serve_last / size))
    if not args.folder:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
