#!/usr/bin/env python3
#===- test_serve.py - ovbrowse serve at the HTTP level, without a browser ---===#
"""Starts ovbrowse serve on the example library (--dry-run) and asks it as a client
that is not the page would: without the token, with a foreign Host, an action by GET,
paths outside the page's files and the API, oversized requests.

  test_serve.py --bin BUILD/bin --example PATH [unittest args]
"""

import http.client
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import unittest
import urllib.parse

import test_ovbrowse
import tool_test_main

BIN = None
EXAMPLE = None


class Server:
    """ovbrowse serve in a scratch folder; the address it prints, split up, and the page's
    token, for which the address's one-time token was traded."""

    def __init__(self, *extra, library=None, trade=True):
        """library: a file to serve as it is; else a copy of the example. trade: spend the
        one-time token for the page's token at once."""
        self.scratch = test_ovbrowse.Scratch()
        lib = library
        if not lib:
            lib = self.scratch.path("Library.xml")
            shutil.copyfile(EXAMPLE, lib)
        self.library = lib
        self.proc = subprocess.Popen([os.path.join(BIN, "ovbrowse"), "serve", "--library", lib, "--dry-run", *extra],
                                     env=self.scratch.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.address = self.proc.stdout.readline().decode().strip()
        self.second_line = self.proc.stdout.readline().decode().strip()
        url = urllib.parse.urlsplit(self.address)
        self.port = url.port
        self.first_token = urllib.parse.parse_qs(url.query)["token"][0]
        self.token = None
        if trade:
            self.trade()

    def trade(self):
        res, body = self.request("GET", "/?token=" + self.first_token, auth=False)
        if res.status != 200:
            raise AssertionError("the first load answered %d" % res.status)
        self.token = re.search(rb'name="ovbrowse-token" content="([0-9a-f]{64})"', body).group(1).decode()

    def auth_headers(self):
        return {"Host": "127.0.0.1:%d" % self.port, "X-OVBrowse-Token": self.token}

    def request(self, method, path, headers=None, body=None, host=None, auth=True):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        h = {"Host": host or "127.0.0.1:%d" % self.port}
        if auth:
            h["X-OVBrowse-Token"] = self.token
        h.update(headers or {})
        conn.request(method, path, body=body, headers=h)
        res = conn.getresponse()
        data = res.read()
        conn.close()
        return res, data

    def close(self):
        self.proc.send_signal(signal.SIGTERM)
        _, err = self.proc.communicate(timeout=60)
        self.scratch.close()
        return self.proc.returncode, err


class Serve(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = Server()
        if not cls.s.address.startswith("http://127.0.0.1:"):
            raise AssertionError("no address printed: %r" % cls.s.address)

    @classmethod
    def tearDownClass(cls):
        code, err = cls.s.close()
        if code != 0:
            raise AssertionError("serve ended with %d: %s" % (code, err.decode(errors="replace")))

    def test_token_is_required(self):
        s = self.s
        cases = [
            # (what, method, path, headers, auth, status)
            ("a wrong one-time token", "GET", "/?token=" + "0" * 64, {}, False, 403),
            ("the one-time token again", "GET", "/?token=" + s.first_token, {}, False, 403),
            ("the one-time token as the header", "GET", "/api/tree", {"X-OVBrowse-Token": s.first_token}, False, 403),
            ("the API without the header", "GET", "/api/tree", {}, False, 403),
            ("the token as a cookie", "GET", "/api/tree", {"Cookie": "ovbrowse_%d=%s" % (s.port, s.token)}, False, 403),
            ("the token in the address", "GET", "/api/tree?token=" + s.token, {}, False, 403),
            ("an icon without the header", "GET", "/icons/MBMelvano7Folder.png", {}, False, 403),
            ("artwork without the header", "GET", "/artwork/1001.png", {}, False, 403),
            ("an event stream without the header", "GET", "/api/events", {}, False, 403),
            ("a wrong token", "GET", "/api/tree", {"X-OVBrowse-Token": "f" * 64}, False, 403),
            ("an action from another origin", "POST", "/api/perform", {"Origin": "http://example.org",
             "Content-Type": "application/x-www-form-urlencoded"}, True, 403),
            ("the API", "GET", "/api/tree", {}, True, 200),
        ]
        for what, method, path, headers, auth, status in cases:
            with self.subTest(what):
                res, _ = s.request(method, path, headers=headers, auth=auth,
                                   body="group=1.1&index=0" if method == "POST" else None)
                self.assertEqual(res.status, status)

    def test_only_a_get_spends_the_one_time_token(self):
        s = Server(trade=False)
        try:
            res, _ = s.request("HEAD", "/?token=" + s.first_token, auth=False)
            self.assertEqual(res.status, 200)
            res, body = s.request("GET", "/?token=" + s.first_token, auth=False)
            self.assertEqual(res.status, 200)
            self.assertRegex(body, rb'name="ovbrowse-token" content="[0-9a-f]{64}"')
        finally:
            code, err = s.close()
        self.assertEqual(code, 0, err)

    def test_the_page_alone_holds_the_token(self):
        # The page's own files are the same for everyone and hold no token; no answer
        # sets a cookie.
        for path in ("/", "/app.js", "/style.css"):
            with self.subTest(path):
                res, body = self.s.request("GET", path, auth=False)
                self.assertEqual(res.status, 200)
                self.assertNotIn(self.s.token.encode(), body)
                self.assertNotIn(self.s.first_token.encode(), body)
                self.assertIsNone(res.getheader("Set-Cookie"))
        res, _ = self.s.request("GET", "/api/tree")
        self.assertIsNone(res.getheader("Set-Cookie"))

    def test_serve_says_what_it_shows(self):
        self.assertEqual(self.s.second_line, "showing %s; press Ctrl-C to stop" % self.s.library)

    def test_foreign_host_is_misdirected(self):
        for host, status in (("evil.example:%d" % self.s.port, 421), ("127.0.0.1", 421), ("localhost:1", 421),
                             ("127.0.0.2:%d" % self.s.port, 421), (" ", 400)):
            with self.subTest(host):
                res, _ = self.s.request("GET", "/", host=host)
                self.assertEqual(res.status, status)
        res, _ = self.s.request("GET", "/api/tree", host="localhost:%d" % self.s.port)
        self.assertEqual(res.status, 200)

    def test_actions_only_by_post(self):
        for path in ("/api/perform?group=1.1&index=0", "/api/copy?group=1.0"):
            with self.subTest(path):
                res, _ = self.s.request("GET", path)
                self.assertEqual(res.status, 405)
                self.assertEqual(res.getheader("Allow"), "POST")
        res, body = self.s.request("POST", "/api/perform", body="group=1.1&index=0",
                                   headers={"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(res.status, 200)
        self.assertIn(b'"dryRun":true', body)

    def test_paths_outside_the_page_and_the_api(self):
        for path in ("/etc/passwd", "/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/icons/..%2F..%2Fetc%2Fpasswd",
                     "/icons/../app.js", "/icons/MBMelvano7Folder.png/..", "/icons/%2Ftmp%2Fx.png",
                     "/icons/nosuchicon.png", "/app.js/", "/appxjs", "/style-css", "/index.html", "/api/", "/api/tree/..", "/web/app.js",
                     "/artwork/1001", "/artwork/..%2F..%2Fetc%2Fpasswd.png", "/artwork/%2Fetc%2Fpasswd.png",
                     "/artwork/1001.png/..", "/artwork/99999.png", "/artwork/1001.png"):
            with self.subTest(path):
                res, _ = self.s.request("GET", path)
                self.assertEqual(res.status, 404)
        for path in ("/app.js", "/style.css", "/icons/MBMelvano7Folder.png", "/icons/MBMelvano7Folder@2x.png"):
            with self.subTest(path):
                res, _ = self.s.request("GET", path)
                self.assertEqual(res.status, 200)

    def test_every_answer_carries_the_strict_headers(self):
        for path, auth in (("/", True), ("/api/tree", True), ("/app.js", True), ("/api/tree", False), ("/nothing", True)):
            with self.subTest(path):
                res, _ = self.s.request("GET", path, auth=auth, headers={"Origin": "http://example.org"})
                csp = res.getheader("Content-Security-Policy") or ""
                self.assertIn("default-src 'none'", csp)
                self.assertIn("script-src 'self'", csp)
                self.assertNotIn("unsafe-inline", csp)
                self.assertEqual(res.getheader("X-Content-Type-Options"), "nosniff")
                self.assertIsNone(res.getheader("Access-Control-Allow-Origin"))

    def test_request_limits(self):
        res, _ = self.s.request("GET", "/api/objects?group=1.0&q=" + "a" * 300)
        self.assertEqual(res.status, 414)
        res, _ = self.s.request("GET", "/", headers={"X-Big": "y" * 20000})
        self.assertGreaterEqual(res.status, 400)
        res, _ = self.s.request("GET", "/", headers={"X-Field-%d" % i: "z" for i in range(100)})
        self.assertEqual(res.status, 431)
        res, _ = self.s.request("GET", "/api/objects?group=1.0&pad=" + "p" * 10000)
        self.assertEqual(res.status, 414)

    def test_host_given_twice_or_with_a_nul_is_refused(self):
        me = b"127.0.0.1:%d" % self.s.port
        for what, hosts in (("twice", [me, me]), ("twice, the second foreign", [me, b"evil.example"]),
                            ("with a NUL", [me + b"\0evil.example"]), ("none", [])):
            with self.subTest(what):
                sock = socket.create_connection(("127.0.0.1", self.s.port), timeout=30)
                try:
                    sock.sendall(b"GET /api/tree HTTP/1.1\r\n" + b"".join(b"Host: " + h + b"\r\n" for h in hosts) +
                                 b"X-OVBrowse-Token: " + self.s.token.encode() + b"\r\nConnection: close\r\n\r\n")
                    answer = b""
                    while True:
                        part = sock.recv(4096)
                        if not part:
                            break
                        answer += part
                finally:
                    sock.close()
                self.assertTrue(answer.startswith(b"HTTP/1.1 400"), answer[:80])

    def test_event_stream_names_the_tree_the_page_has(self):
        _, body = self.s.request("GET", "/api/tree")
        generation = json.loads(body)["generation"]
        conn = http.client.HTTPConnection("127.0.0.1", self.s.port, timeout=30)
        conn.request("GET", "/api/events", headers=self.s.auth_headers())
        res = conn.getresponse()
        self.assertEqual(res.status, 200)
        self.assertEqual(res.getheader("Content-Type"), "text/event-stream")

        def event():
            lines = []
            while True:
                line = res.readline().decode()
                if line in ("\n", ""):
                    return lines
                lines.append(line.rstrip("\n"))
        try:
            self.assertEqual(event(), ["event: hello", "data: %d" % generation])
            # The keep-alive that follows a while later names no tree.
            keep_alive = event()
            self.assertTrue(keep_alive and all(line.startswith(":") for line in keep_alive), keep_alive)
        finally:
            conn.close()

    def test_export_answers_the_commands_bytes_as_a_download(self):
        res, body = self.s.request("GET", "/api/tree")
        groups = []

        def walk(g):
            groups.append(g)
            for c in g["children"]:
                walk(c)
        walk(json.loads(body)["root"])
        odds = next(g for g in groups if g["name"] == "Odds & Ends")
        cases = [("m3u8", "audio/x-mpegurl", "Odds & Ends.m3u8"), ("xspf", "application/xspf+xml", "Odds & Ends.xspf"),
                 ("plist", "application/x-plist", "Odds & Ends.plist")]
        for fmt, mime, name in cases:
            with self.subTest(fmt):
                res, body = self.s.request("GET", "/api/export?group=%s&format=%s" % (odds["key"], fmt))
                self.assertEqual(res.status, 200)
                self.assertEqual(res.getheader("Content-Type").split(";")[0], mime)
                disposition = re.fullmatch(r'attachment; filename="([^"\\]*)"; filename\*=UTF-8\'\'(\S+)',
                                           res.getheader("Content-Disposition"))
                self.assertEqual(disposition.group(1), name)
                self.assertEqual(urllib.parse.unquote(disposition.group(2)), name)
                command = subprocess.run([os.path.join(BIN, "ovbrowse"), "export", odds["id"], "--format", fmt,
                                          "--library", self.s.library], env=self.s.scratch.env(),
                                         capture_output=True, timeout=60)
                self.assertEqual(command.returncode, 0, command.stderr)
                self.assertEqual(body, command.stdout)
        for query, status in (("group=%s&format=wpl" % odds["key"], 400), ("group=9.9&format=m3u8", 409)):
            with self.subTest(query):
                res, _ = self.s.request("GET", "/api/export?" + query)
                self.assertEqual(res.status, status)

    def test_groups_of_another_tree_are_refused(self):
        for key in ("2.1", "0.1", "1.99999", "1.", "x", "1.1x", ""):
            with self.subTest(key):
                res, _ = self.s.request("GET", "/api/objects?group=" + urllib.parse.quote(key))
                self.assertEqual(res.status, 409)


class Startup(unittest.TestCase):
    def test_missing_library_is_told_in_the_tree(self):
        scratch = test_ovbrowse.Scratch()
        s = Server(library=scratch.path("none.xml"))
        try:
            res, body = s.request("GET", "/api/tree", host="localhost:%d" % s.port)
            tree = json.loads(body)
            self.assertIsNone(tree["root"])
            self.assertTrue(tree["error"])
            s.proc.send_signal(signal.SIGINT)
            s.proc.communicate(timeout=60)
            self.assertEqual(s.proc.returncode, 0)
        finally:
            s.scratch.close()
            scratch.close()

    def test_open_hands_the_browser_a_private_file_not_the_token(self):
        scratch = test_ovbrowse.Scratch()
        try:
            tools = scratch.path("tools")
            os.mkdir(tools)
            # The fake browser writes the arguments it got, the modes of the file it was
            # given and of its folder, and the file, into a pipe: the read below waits for
            # it, with ctest's limit as the bound.
            record = scratch.path("opened")
            os.mkfifo(record)
            fake = os.path.join(tools, "xdg-open")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\n{ printf '%%s\\n' \"$@\"; stat -c %%a \"$1\" \"$(dirname \"$1\")\"; cat \"$1\"; } > %s\n"
                        % record)
            os.chmod(fake, 0o755)
            env = scratch.env()
            env["PATH"] = tools + os.pathsep + env.get("PATH", "")
            env["XDG_RUNTIME_DIR"] = scratch.path("")
            proc = subprocess.Popen([os.path.join(BIN, "ovbrowse"), "serve", "--library", EXAMPLE, "--open"],
                                    env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            address = proc.stdout.readline().decode().strip()
            token = urllib.parse.parse_qs(urllib.parse.urlsplit(address).query)["token"][0]
            with open(record) as f:
                opened = f.read().splitlines()
            proc.send_signal(signal.SIGTERM)
            proc.communicate(timeout=60)
            argument, file_mode, folder_mode, *page = opened
            self.assertNotIn(token, argument)
            self.assertTrue(argument.startswith(scratch.path("")), argument)
            self.assertEqual((file_mode, folder_mode), ("600", "700"))
            self.assertIn('http-equiv="refresh" content="0;url=%s"' % address, "\n".join(page))
            self.assertFalse(os.path.exists(argument), "the file stays after the server ended")
        finally:
            scratch.close()


class Usage(unittest.TestCase):
    def test_bad_arguments(self):
        scratch = test_ovbrowse.Scratch()
        try:
            for args in (["--port", "0"], ["--port", "70000"], ["--port", "x"], ["--bogus"], ["extra"]):
                with self.subTest(args):
                    r = subprocess.run([os.path.join(BIN, "ovbrowse"), "serve", *args], env=scratch.env(),
                                       capture_output=True, timeout=60)
                    self.assertEqual(r.returncode, 2)
                    self.assertTrue(r.stderr.startswith(b"ovbrowse serve: "))
        finally:
            scratch.close()


if __name__ == "__main__":
    tool_test_main.run(sys.modules[__name__])
