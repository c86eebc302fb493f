#!/usr/bin/env python3
#===- bench/serve/attacks.py - ovbrowse serve's HTTP engine under the attacks it must bear ---===#
"""Runs ovbrowse serve (the given build's) on a copy of the example library, one track of
which has an 8000x8000 cover made by ffmpeg, and prints, as one JSON document:

  header_flood     bytes a client sending headers without end got in before it was cut
                   off (256 MB at most), and the server's resident memory after (MB)
  slow_idle        /api/tree latency (ms: median, p99, most) of an authorised client while
                   64 clients send a header byte a second and 256 stay idle; how many of
                   its 50 requests failed; then how long SIGTERM took to end the server
  keep_alive       200 requests on one kept-alive connection: median and p99 ms, how many
                   took 40 ms or more, requests per second
  event_streams    of 70 streams opened at once, how many got their first event
  copy_5000        the status of /api/copy of 5,000 tracks
  artwork          /api/tree latency while two clients fetch the large cover in a loop

Both ways of authorising are understood (the page's token after trading the one-time
token, or a cookie as before), so the same script compares an older build.

  bench/serve/attacks.py --bin BUILD/bin [--example examples/Library.xml]
"""

import argparse
import http.client
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

MB = 1 << 20


def rss(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


class Serve:
    def __init__(self, binary, library, folder):
        env = dict(os.environ, OV_PREFERENCES_DIR=os.path.join(folder, "prefs"), HOME=folder)
        os.makedirs(env["OV_PREFERENCES_DIR"], exist_ok=True)
        self.proc = subprocess.Popen([os.path.join(binary, "ovbrowse"), "serve", "--library", library, "--dry-run"],
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = self.proc.stdout.readline().decode().strip()
        url = urllib.parse.urlsplit(address)
        self.port = url.port
        first = urllib.parse.parse_qs(url.query)["token"][0]
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        conn.request("GET", "/?token=" + first, headers={"Host": self.host()})
        res = conn.getresponse()
        body = res.read()
        conn.close()
        self.headers = {"Host": self.host()}
        found = re.search(rb'name="ovbrowse-token" content="([0-9a-f]{64})"', body)
        if res.status == 200 and found:
            self.headers["X-OVBrowse-Token"] = found.group(1).decode()
        else:  # the cookie of older builds
            self.headers["X-OVBrowse-Token"] = first
            self.headers["Cookie"] = "ovbrowse_%d=%s" % (self.port, first)

    def host(self):
        return "127.0.0.1:%d" % self.port

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=30)

    def timed(self, conn, path="/api/tree"):
        started = time.monotonic()
        try:
            conn.request("GET", path, headers=self.headers)
            res = conn.getresponse()
            res.read()
            ok = res.status == 200
        except OSError:
            ok = False
        return (time.monotonic() - started) * 1000, ok

    def stop(self, limit=15):
        """Seconds from SIGTERM to the end; none when it took over limit (then killed)."""
        started = time.monotonic()
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None
        return time.monotonic() - started


def latencies(values):
    values = sorted(values)
    return {"median": round(statistics.median(values), 2), "p99": round(values[int(len(values) * 0.99) - 1], 2),
            "most": round(values[-1], 2)}


def header_flood(serve):
    sock = serve.connect()
    sock.sendall(b"GET / HTTP/1.1\r\nHost: " + serve.host().encode() + b"\r\n")
    chunk = (b"X-Pad: " + b"p" * 200 + b"\r\n") * 256
    sent = 0
    sock.settimeout(10)
    try:
        while sent < 256 * MB:
            sock.sendall(chunk)
            sent += len(chunk)
    except OSError:
        pass
    sock.close()
    time.sleep(0.5)
    return {"accepted_MB": round(sent / MB, 2), "resident_MB": round(rss(serve.proc.pid) / MB, 1)}


def slow_idle(serve):
    idle = [serve.connect() for _ in range(256)]
    slow = [serve.connect() for _ in range(64)]
    for sock in slow:
        sock.sendall(b"GET /api/tree HTTP/1.1\r\nHost: " + serve.host().encode() + b"\r\nX-Slow: ")
    stop = threading.Event()

    def drip():
        while not stop.wait(1.0):
            for sock in slow:
                try:
                    sock.sendall(b"s")
                except OSError:
                    pass
    dripper = threading.Thread(target=drip)
    dripper.start()
    times, failed = [], 0
    for _ in range(50):
        conn = http.client.HTTPConnection("127.0.0.1", serve.port, timeout=5)
        ms, ok = serve.timed(conn)
        conn.close()
        times.append(ms)
        failed += 0 if ok else 1
        time.sleep(0.05)
    ended = serve.stop()
    stop.set()
    dripper.join()
    for sock in idle + slow:
        sock.close()
    return {"tree_ms": latencies(times), "failed": failed,
            "sigterm_s": round(ended, 3) if ended is not None else "over 15 s"}


def keep_alive(serve):
    conn = http.client.HTTPConnection("127.0.0.1", serve.port, timeout=10)
    serve.timed(conn)
    times = []
    started = time.monotonic()
    for _ in range(200):
        times.append(serve.timed(conn)[0])
    elapsed = time.monotonic() - started
    conn.close()
    return {"ms": latencies(times), "at_least_40ms": sum(1 for t in times if t >= 40),
            "per_second": round(200 / elapsed)}


def event_streams(serve):
    got = 0
    conns = []
    for _ in range(70):
        conn = http.client.HTTPConnection("127.0.0.1", serve.port, timeout=3)
        conns.append(conn)
        try:
            conn.request("GET", "/api/events", headers=serve.headers)
            res = conn.getresponse()
            if res.status == 200 and res.readline().startswith(b"event: hello"):
                got += 1
        except OSError:
            pass
    for conn in conns:
        conn.close()
    return {"opened": 70, "first_event": got}


def copy_5000(serve):
    conn = http.client.HTTPConnection("127.0.0.1", serve.port, timeout=30)
    conn.request("GET", "/api/objects?group=1.0&limit=2000", headers=serve.headers)
    ids = [row[0] for row in json.loads(conn.getresponse().read())["rows"]]
    body = "group=1.0&" + "&".join("track=" + ids[i % len(ids)] for i in range(5000))
    conn.request("POST", "/api/copy", body=body,
                 headers={**serve.headers, "Content-Type": "application/x-www-form-urlencoded"})
    res = conn.getresponse()
    res.read()
    conn.close()
    return {"status": res.status}


def artwork(serve):
    stop = threading.Event()
    fetched = [0]

    def fetch():
        conn = http.client.HTTPConnection("127.0.0.1", serve.port, timeout=30)
        while not stop.is_set():
            conn.request("GET", "/artwork/1001.png?size=400", headers=serve.headers)
            res = conn.getresponse()
            res.read()
            fetched[0] += 1
        conn.close()
    fetchers = [threading.Thread(target=fetch) for _ in range(2)]
    for t in fetchers:
        t.start()
    time.sleep(0.5)
    conn = http.client.HTTPConnection("127.0.0.1", serve.port, timeout=30)
    times = [serve.timed(conn)[0] for _ in range(40)]
    conn.close()
    stop.set()
    for t in fetchers:
        t.join()
    return {"tree_ms": latencies(times), "pictures_fetched": fetched[0]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--example", default=os.path.join(os.path.dirname(__file__), "../../examples/Library.xml"))
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="ovbrowse-attacks-")
    try:
        cover = os.path.join(folder, "cover.png")
        song = os.path.join(folder, "song.mp3")
        ff = ["ffmpeg", "-nostdin", "-v", "error", "-y"]
        subprocess.run(ff + ["-f", "lavfi", "-i", "testsrc=s=8000x8000", "-frames:v", "1", cover], check=True)
        subprocess.run(ff + ["-f", "lavfi", "-i", "sine=d=0.2", "-i", cover, "-map", "0:a", "-map", "1", "-c:a",
                             "libmp3lame", "-c:v", "copy", "-id3v2_version", "3", song], check=True)
        with open(args.example, encoding="utf-8") as f:
            text = f.read()
        text = re.sub(r"file:///home/alex/Music/[^<]*01%20Northern%20Lights\.m4a", "file://" + urllib.parse.quote(song),
                      text, count=1)
        library = os.path.join(folder, "Library.xml")
        with open(library, "w", encoding="utf-8") as f:
            f.write(text)
        figures = {}
        for name, run in (("header_flood", header_flood), ("keep_alive", keep_alive),
                          ("event_streams", event_streams), ("copy_5000", copy_5000), ("artwork", artwork),
                          ("slow_idle", slow_idle)):
            serve = Serve(args.bin, library, folder)
            try:
                figures[name] = run(serve)
            finally:
                if serve.proc.poll() is None:
                    serve.stop()
        print(json.dumps(figures, indent=1))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
