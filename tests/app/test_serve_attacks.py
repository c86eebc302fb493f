#!/usr/bin/env python3
#===- test_serve_attacks.py - ovbrowse serve against local clients that mean harm ---===#
"""Starts ovbrowse serve on a copy of the example library and attacks it as a local
program without the token could: headers without end, many slow and idle connections,
a signal while they hold on, event streams by the dozen, a copy of thousands of tracks,
a body over the limit, kept-alive requests one after another.

  test_serve_attacks.py --bin BUILD/bin --example PATH [--sanitized] [unittest args]
"""

import http.client
import json
import os
import signal
import socket
import sys
import threading
import time
import unittest

import test_serve
import tool_test_main

BIN = None
EXAMPLE = None
SANITIZED = False
MB = 1 << 20


def resident_bytes(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmRSS")


class Attacks(unittest.TestCase):
    def setUp(self):
        test_serve.BIN, test_serve.EXAMPLE = BIN, EXAMPLE
        self.s = test_serve.Server()
        self.sockets = []

    def tearDown(self):
        for sock in self.sockets:
            sock.close()
        if self.s.proc.poll() is None:
            code, err = self.s.close()
            self.assertEqual(code, 0, err.decode(errors="replace"))
        else:
            self.s.scratch.close()

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.s.port), timeout=30)
        self.sockets.append(sock)
        return sock

    def tree_answers(self, conn=None):
        own = conn is None
        conn = conn or http.client.HTTPConnection("127.0.0.1", self.s.port, timeout=10)
        conn.request("GET", "/api/tree", headers=self.s.auth_headers())
        res = conn.getresponse()
        body = res.read()
        if own:
            conn.close()
        return res.status == 200 and json.loads(body)["generation"] >= 1

    def test_headers_without_end_are_cut_off(self):
        before = resident_bytes(self.s.proc.pid)
        sock = self.connect()
        sock.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % self.s.port)
        field = b"X-Pad: " + b"p" * 200 + b"\r\n"
        chunk = field * 256
        sent = 0
        answer = b""
        try:
            while sent < 256 * MB:
                sock.sendall(chunk)
                sent += len(chunk)
        except OSError:
            pass
        try:
            answer = sock.recv(4096)
        except OSError:
            pass
        self.assertLess(sent, 64 * MB, "the server kept reading headers")
        if answer:
            self.assertTrue(answer.startswith(b"HTTP/1.1 431"), answer[:100])
        after = resident_bytes(self.s.proc.pid)
        self.assertLess(after - before, 16 * MB)
        if not SANITIZED:
            self.assertLess(after, 64 * MB)
        self.assertTrue(self.tree_answers())

    def test_slow_and_idle_clients_lock_nobody_out_and_a_signal_still_ends_it(self):
        idle = [self.connect() for _ in range(256)]
        slow = [self.connect() for _ in range(64)]
        for sock in slow:
            sock.sendall(b"GET /api/tree HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Slow: " % self.s.port)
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
        try:
            conn = http.client.HTTPConnection("127.0.0.1", self.s.port, timeout=10)
            for _ in range(20):
                self.assertTrue(self.tree_answers(conn))
                time.sleep(0.1)
            conn.close()
            # The slow and idle clients still hold on; a signal ends the server regardless.
            started = time.monotonic()
            self.s.proc.send_signal(signal.SIGTERM)
            self.s.proc.wait(timeout=30)
            ended = time.monotonic() - started
            self.assertEqual(self.s.proc.returncode, 0)
            self.assertLess(ended, 5.0 if SANITIZED else 1.0)
        finally:
            stop.set()
            dripper.join()
        del idle

    def test_a_slow_request_and_a_silent_connection_are_cut_off(self):
        slow, silent = self.connect(), self.connect()
        slow.sendall(b"GET /api/tree HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Slow: " % self.s.port)
        slow.settimeout(1.0)
        silent.settimeout(1.0)
        ended = {}
        deadline = time.monotonic() + 60
        while len(ended) < 2 and time.monotonic() < deadline:
            for name, sock in (("slow", slow), ("silent", silent)):
                if name in ended:
                    continue
                try:
                    if name == "slow":
                        sock.sendall(b"s")
                    if sock.recv(4096) == b"":
                        ended[name] = time.monotonic()
                except socket.timeout:
                    pass
                except OSError:
                    ended[name] = time.monotonic()
        self.assertEqual(sorted(ended), ["silent", "slow"])
        self.assertTrue(self.tree_answers())

    def test_event_streams_by_the_dozen_all_hear_a_rewrite(self):
        streams = []
        for _ in range(70):
            conn = http.client.HTTPConnection("127.0.0.1", self.s.port, timeout=30)
            conn.request("GET", "/api/events", headers=self.s.auth_headers())
            res = conn.getresponse()
            self.assertEqual(res.status, 200)
            streams.append((conn, res))

        def event(res):
            lines = []
            while True:
                line = res.readline().decode()
                if line in ("\n", ""):
                    if lines or line == "":
                        return lines
                    continue
                if not line.startswith(":"):
                    lines.append(line.rstrip("\n"))
        try:
            for _, res in streams:
                self.assertEqual(event(res), ["event: hello", "data: 1"])
            with open(self.s.library, encoding="utf-8") as f:
                text = f.read().replace("<string>Mixtapes</string>", "<string>Mixtapes Renamed</string>")
            with open(self.s.library + ".new", "w", encoding="utf-8") as f:
                f.write(text)
            os.rename(self.s.library + ".new", self.s.library)
            for _, res in streams:
                self.assertEqual(event(res), ["event: tree", "data: 2"])
        finally:
            for conn, _ in streams:
                conn.close()

    def test_a_copy_of_thousands_of_tracks_is_answered_and_a_body_over_the_limit_refused(self):
        _, listed = self.s.request("GET", "/api/objects?group=1.0&limit=2000")
        ids = [row[0] for row in json.loads(listed)["rows"]]
        body = "group=1.0&" + "&".join("track=" + ids[i % len(ids)] for i in range(5000))
        res, data = self.s.request("POST", "/api/copy", body=body,
                                   headers={"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(res.status, 200, data[:200])
        self.assertIn(b"<plist", data)
        # Refused from its headers, before a byte of it is read.
        sock = self.connect()
        sock.sendall(b"POST /api/copy HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-OVBrowse-Token: %s\r\n"
                     b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n"
                     % (self.s.port, self.s.token.encode(), 64 * MB))
        answer = b""
        while b"}" not in answer:
            part = sock.recv(4096)
            if not part:
                break
            answer += part
        head, _, document = answer.partition(b"\r\n\r\n")
        self.assertTrue(head.startswith(b"HTTP/1.1 413"), head)
        self.assertIn(b"application/json", head)
        self.assertIn("error", json.loads(document))

    def test_bodies_at_once_are_bounded_in_all(self):
        # Each body is within the limit of one request; together they are not.
        length, sent_part = 4000000, 3900000
        head = (b"POST /api/copy HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-OVBrowse-Token: %s\r\n"
                b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n"
                % (self.s.port, self.s.token.encode(), length))
        socks = []
        for _ in range(18):
            sock = self.connect()
            sock.sendall(head + b"x" * sent_part)
            socks.append(sock)
        time.sleep(0.5)  # read by the engine
        last = socks[-1]
        last.sendall(b"x" * (length - sent_part))
        answer = last.recv(4096)
        self.assertTrue(answer.startswith(b"HTTP/1.1 503"), answer[:80])
        self.assertLess(resident_bytes(self.s.proc.pid), (256 if SANITIZED else 128) * MB)
        for sock in socks[:-1]:
            sock.close()
        self.assertTrue(self.tree_answers())

    def test_kept_alive_requests_do_not_stall(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.s.port, timeout=10)
        self.assertTrue(self.tree_answers(conn))
        slow = 0
        for _ in range(40):
            started = time.monotonic()
            self.assertTrue(self.tree_answers(conn))
            if time.monotonic() - started >= 0.035:
                slow += 1
        conn.close()
        # A delayed acknowledgement stalls every such request; a busy machine, a few.
        self.assertLessEqual(slow, 10)


if __name__ == "__main__":
    tool_test_main.run(sys.modules[__name__], flags=("sanitized",))
