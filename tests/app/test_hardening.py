#!/usr/bin/env python3
#===- test_hardening.py - the tools on inputs that are not files, documents that expand, failed output ---===#
"""Runs the built ovbrowse and ovplist on named pipes, devices, sockets and folders where a
file is expected, on binary lists whose shared objects expand, on unreadable files, and
with standard output on a full device.

  test_hardening.py --bin BUILD/bin --example PATH [--sanitized] [unittest args]
"""

import ctypes
import os
import plistlib
import selectors
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

import test_ovbrowse as ovbrowse_test  # beside this file
import tool_test_main

BIN = None
EXAMPLE = None
SANITIZED = False
# Generous: only a hang fails these; the time a refusal takes is measured, not asserted.
HANG_LIMIT = 30.0


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def tool(name):
    return os.path.join(BIN, name)


class Scratch(ovbrowse_test.Scratch):
    """ovbrowse's test folder (with its own preferences folder), and the sockets bound in it."""

    def __init__(self):
        super().__init__()
        self.sockets = []

    def close(self):
        for s in self.sockets:
            s.close()
        super().close()


def run(scratch, program, *args, stdout=subprocess.PIPE, preexec=None):
    return subprocess.run([tool(program), *args], env=scratch.env(), stdout=stdout, stderr=subprocess.PIPE,
                          timeout=HANG_LIMIT, preexec_fn=preexec)


def peak_rss_kib(scratch, program, *args):
    """Runs one command in a child of its own; its exit code, stderr and peak resident memory."""
    probe = ("import resource, subprocess, sys\n"
             "r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)\n"
             "sys.stderr.buffer.write(r.stderr)\n"
             "print(r.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
    r = subprocess.run([sys.executable, "-c", probe, tool(program), *args], env=scratch.env(),
                       capture_output=True, timeout=HANG_LIMIT)
    code, peak = r.stdout.split()
    return int(code), r.stderr.decode(), int(peak)


# --- inputs that are not regular files ---------------------------------------------------

KINDS = {
    "named pipe": "a named pipe",
    "character device": "a character device",
    "socket": "a socket",
    "folder": "a folder",
}


def make_non_regular(scratch, kind, name):
    p = scratch.path(name)
    if kind == "named pipe":
        os.mkfifo(p)
    elif kind == "character device":
        return "/dev/zero"
    elif kind == "socket":
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(p)
        scratch.sockets.append(s)
    elif kind == "folder":
        os.mkdir(p)
    return p


def non_regular_cases(scratch):
    """(name, path, reason) for each kind, itself and through a symbolic link."""
    for i, (kind, reason) in enumerate(KINDS.items()):
        target = make_non_regular(scratch, kind, f"thing{i}.xml")
        yield kind, target, reason
        link = scratch.path(f"link{i}.xml")
        os.symlink(target, link)
        yield "symlink to " + kind, link, reason


class NonRegularInputTest(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()

    def tearDown(self):
        self.scratch.close()

    def test_lint_refuses_each_with_its_reason(self):
        for name, path, reason in non_regular_cases(self.scratch):
            with self.subTest(name):
                r = run(self.scratch, "ovplist", "lint", path)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stdout.decode(),
                                 f"{path}: error: cannot read {path}: not a regular file: {reason}\n")

    def test_tree_refuses_each_as_its_library_with_its_reason(self):
        for name, path, reason in non_regular_cases(self.scratch):
            with self.subTest(name):
                r = run(self.scratch, "ovbrowse", "tree", "--library", path)
                self.assertEqual(r.returncode, 1)
                lines = r.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(f"not a regular file: {reason}", lines[0])
                self.assertTrue(lines[0].startswith("ovbrowse tree: "), lines[0])

    def test_preferences_that_are_not_files_are_empty(self):
        names = ["org.tavros.shared.plist", "org.ovbrowse.plist", "applications.plist"]
        for i, kind in enumerate(KINDS):
            with self.subTest(kind):
                shutil.rmtree(self.scratch.prefs)
                os.mkdir(self.scratch.prefs)
                for n in names:
                    p = os.path.join(self.scratch.prefs, n)
                    if kind == "character device":
                        os.symlink("/dev/zero", p)
                    elif kind == "named pipe":
                        os.mkfifo(p)
                    elif kind == "folder":
                        os.mkdir(p)
                    else:
                        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                        s.bind(p)
                        self.scratch.sockets.append(s)
                r = run(self.scratch, "ovbrowse", "info")
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                self.assertRegex(r.stdout.decode(), r"(?m)^library:\s+none$")


def drop_file_permission_override():
    """In a child about to exec: root without the capabilities that override file
    permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that permission bits hold for it
    as for any user, while it can still run programs from a folder only root may enter."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_capbset_drop = 24
    for capability in (1, 2):
        if libc.prctl(pr_capbset_drop, capability, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "cannot drop a capability")


class PermissionTest(unittest.TestCase):
    """Root reads everything: the tools run without that privilege."""

    def setUp(self):
        self.scratch = Scratch()
        self.as_user = drop_file_permission_override if os.geteuid() == 0 else None

    def tearDown(self):
        self.scratch.close()

    def test_a_file_and_a_folder_on_its_path(self):
        unreadable = self.scratch.write("locked.xml", ovbrowse_test.read_bytes(EXAMPLE))
        os.chmod(unreadable, 0)
        closed = self.scratch.path("closed")
        os.mkdir(closed)
        inside = os.path.join(closed, "Library.xml")
        shutil.copy(EXAMPLE, inside)
        os.chmod(closed, 0)
        cases = [
            ("file", unreadable, f"cannot open {unreadable}: permission denied"),
            ("folder on its path", inside, f"cannot open {inside}: permission denied on the folder {closed}"),
        ]
        for name, path, reason in cases:
            with self.subTest(name):
                r = run(self.scratch, "ovplist", "lint", path, preexec=self.as_user)
                self.assertEqual(r.returncode, 1, r.stderr.decode())
                self.assertEqual(r.stdout.decode(), f"{path}: error: {reason}\n")
                r = run(self.scratch, "ovbrowse", "tree", "--library", path, preexec=self.as_user)
                self.assertEqual(r.returncode, 1)
                self.assertIn(reason, r.stderr.decode())
                self.assertNotIn("cannot be found", r.stderr.decode())
        os.chmod(closed, 0o755)


# --- documents that expand ---------------------------------------------------------------

def shared_name_library(path, playlists=8000, name_bytes=1 << 20):
    """A binary library whose playlists all share one long name (written once)."""
    name = "N" * name_bytes
    library = {
        "Application Version": "12.9.5.5",
        "Tracks": {},
        "Playlists": [{"Name": name, "Playlist Persistent ID": "%016X" % i} for i in range(playlists)],
    }
    with open(path, "wb") as f:
        plistlib.dump(library, f, fmt=plistlib.FMT_BINARY)
    return path


def shared_string_array(path, refs=200000, text_bytes=100 * 1024):
    with open(path, "wb") as f:
        plistlib.dump(["s" * text_bytes] * refs, f, fmt=plistlib.FMT_BINARY)
    return path


class ExpansionTest(unittest.TestCase):
    # Either file would take gigabytes if it were expanded; refused, a run stays small.
    PEAK_LIMIT_KIB = 256 * 1024

    def setUp(self):
        self.scratch = Scratch()

    def tearDown(self):
        self.scratch.close()

    def test_shared_playlist_name(self):
        path = shared_name_library(self.scratch.path("names.bplist"))
        self.assertLess(os.path.getsize(path), 2 << 20)
        code, err, peak = peak_rss_kib(self.scratch, "ovbrowse", "tree", "--library", path)
        self.assertEqual(code, 1, err)
        self.assertIn("shared objects expand to more than", err)
        self.assertLess(peak, self.PEAK_LIMIT_KIB)

    def test_shared_string_in_an_array(self):
        path = shared_string_array(self.scratch.path("array.bplist"))
        # Writing it out would expand it; a document holds the string once, so lint reads it.
        for command, status in ((["lint"], 0), (["json"], 1), (["convert", "-o", self.scratch.path("out.xml")], 1)):
            with self.subTest(command[0]):
                code, err, peak = peak_rss_kib(self.scratch, "ovplist", command[0], path, *command[1:])
                self.assertEqual(code, status, err)
                if status:
                    self.assertIn("shared objects expand to more than", err)
                self.assertLess(peak, self.PEAK_LIMIT_KIB)
        r = run(self.scratch, "ovplist", "lint", path)
        self.assertEqual(r.stdout.decode(), path + ": OK\n")
        self.assertFalse(os.path.exists(self.scratch.path("out.xml")))


class OutOfMemoryTest(unittest.TestCase):
    """A file too large for the address space the run may have: refused as out of memory."""

    LIMIT_BYTES = 200 << 20

    def setUp(self):
        if SANITIZED:
            self.skipTest("a sanitizer's shadow memory needs more address space than the limit")
        self.scratch = Scratch()
        self.big = self.scratch.write("big.xml", b"<plist><string>" + b"x" * (64 << 20) + b"</string></plist>")

    def tearDown(self):
        self.scratch.close()

    def limited(self):
        import resource
        resource.setrlimit(resource.RLIMIT_AS, (self.LIMIT_BYTES, self.LIMIT_BYTES))

    def test_each_tool_says_out_of_memory(self):
        cases = [
            (("ovplist", "lint", self.big), "stdout", f"{self.big}: error: out of memory\n"),
            (("ovplist", "json", self.big), "stderr", f"ovplist json: {self.big}: error: out of memory\n"),
            (("ovbrowse", "tree", "--library", self.big), "stderr",
             f"ovbrowse tree: cannot read the library {self.big}: out of memory\n"),
        ]
        for command, stream, expected in cases:
            with self.subTest(" ".join(command[:2])):
                r = run(self.scratch, *command, preexec=self.limited)
                self.assertEqual(r.returncode, 1, r.stderr.decode())
                self.assertEqual((r.stdout if stream == "stdout" else r.stderr).decode(), expected)


# --- output that cannot be written -------------------------------------------------------

class FullOutputTest(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()

    def tearDown(self):
        self.scratch.close()

    def test_every_command_fails_with_one_line(self):
        out = self.scratch.path("out.xml")
        commands = [
            ("ovplist", "--help"),
            ("ovplist", "lint", "--help"),
            ("ovplist", "lint", EXAMPLE),
            ("ovplist", "json", EXAMPLE),
            ("ovplist", "json", EXAMPLE, "--pretty"),
            ("ovplist", "stats", EXAMPLE),
            ("ovplist", "stats", EXAMPLE, "--json"),
            ("ovplist", "convert", "--help"),
            ("ovbrowse", "--help"),
            ("ovbrowse", "info", "--help"),
            ("ovbrowse", "tree", "--help"),
            ("ovbrowse", "watch", "--help"),
            ("ovbrowse", "info", "--library", EXAMPLE),
            ("ovbrowse", "info", "--json", "--library", EXAMPLE),
            ("ovbrowse", "tree", "--library", EXAMPLE),
            ("ovbrowse", "tree", "--json", "--library", EXAMPLE),
            ("ovbrowse", "tree", "--objects", "--library", EXAMPLE),
            ("ovbrowse", "watch", "--library", EXAMPLE),
            ("ovbrowse", "watch", "--json", "--library", EXAMPLE),
            ("ovplist", "--version"),
            ("ovplist", "convert", EXAMPLE, "-o", "-"),
            ("ovplist", "convert", EXAMPLE, "-o", "-", "--format", "json"),
            ("ovplist", "convert", EXAMPLE, "-o", "-", "--format", "binary"),
            ("ovplist", "get", EXAMPLE, "Application Version"),
            ("ovbrowse", "--version"),
            ("ovbrowse", "library", "--help"),
            ("ovbrowse", "menu", "--track", "1001", "--library", EXAMPLE),
            ("ovbrowse", "search", "a", "--library", EXAMPLE),
            ("ovbrowse", "copy", "--track", "1001", "-o", "-", "--library", EXAMPLE),
        ]
        with open("/dev/full", "wb") as full:
            for program, *args in commands:
                with self.subTest(" ".join([program, *args])):
                    r = run(self.scratch, program, *args, stdout=full)
                    self.assertEqual(r.returncode, 1)
                    lines = r.stderr.decode().splitlines()
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn("cannot write", lines[0])
                    self.assertIn("No space left on device", lines[0])
        self.assertFalse(os.path.exists(out))


    def test_convert_does_not_replace_a_device(self):
        r = run(self.scratch, "ovplist", "convert", EXAMPLE, "-o", "/dev/full")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), "ovplist convert: /dev/full is a character device, not a regular file; not replaced\n")
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/full").st_mode))
        self.assertFalse([n for n in os.listdir("/dev") if n.startswith(".full")])


# --- watch across a named pipe -----------------------------------------------------------

class WatchPipeTest(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()
        self.processes = []

    def tearDown(self):
        for p in self.processes:
            if p.poll() is None:
                p.kill()
                p.wait()
            p.stdout.close()
            p.stderr.close()
        self.scratch.close()

    def start(self, library):
        # Level 16 shows the plug-in's change events: the sign that it saw the pipe.
        env = dict(self.scratch.env(), OV_LOG_LEVEL="16")
        p = subprocess.Popen([tool("ovbrowse"), "watch", "--json", "--library", library], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.processes.append(p)
        self.streams = {p.stdout: b"", p.stderr: b""}
        self.selector = selectors.DefaultSelector()
        self.selector.register(p.stdout, selectors.EVENT_READ)
        self.selector.register(p.stderr, selectors.EVENT_READ)
        return p

    def wait_for(self, stream, text):
        """Reads until stream holds a line with text; that line (earlier ones are dropped)."""
        deadline = time.monotonic() + HANG_LIMIT
        while True:
            data = self.streams[stream]
            while b"\n" in data:
                line, data = data.split(b"\n", 1)
                self.streams[stream] = data
                if text.encode() in line:
                    return line.decode()
            left = deadline - time.monotonic()
            self.assertGreater(left, 0, f"no line with {text!r}")
            for key, _ in self.selector.select(left):
                chunk = os.read(key.fileobj.fileno(), 1 << 20)
                self.assertTrue(chunk, f"ovbrowse watch ended before a line with {text!r}")
                self.streams[key.fileobj] += chunk

    def good_library(self, playlist_name):
        text = ovbrowse_test.read_bytes(EXAMPLE).decode("utf-8")
        self.assertIn("<string>Favourites</string>", text)
        return text.replace("<string>Favourites</string>", f"<string>{playlist_name}</string>")

    def rename_over(self, path, make):
        temp = path + ".new"
        make(temp)
        os.rename(temp, path)

    def stop(self, p):
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=HANG_LIMIT), 0)

    def test_a_pipe_renamed_over_the_library_and_a_good_file_back(self):
        library = self.scratch.write("Library.xml", self.good_library("First Name"))
        p = self.start(library)
        self.wait_for(p.stdout, "First Name")
        self.rename_over(library, os.mkfifo)
        self.wait_for(p.stderr, "watchedPathChanged:" + library)
        self.rename_over(library, lambda t: write_bytes(t, self.good_library("Second Name")))
        self.wait_for(p.stdout, "Second Name")
        self.stop(p)

    def test_a_pipe_at_the_start_then_a_good_file(self):
        library = self.scratch.path("Library.xml")
        os.mkfifo(library)
        p = self.start(library)
        self.wait_for(p.stderr, "not a regular file: a named pipe")
        self.rename_over(library, lambda t: write_bytes(t, self.good_library("Third Name")))
        self.wait_for(p.stdout, "Third Name")
        self.stop(p)


def main():
    # --sanitized: the tools run under a sanitizer.
    tool_test_main.run(sys.modules[__name__], flags=("sanitized",))


if __name__ == "__main__":
    main()
