#===- bench/load/watch_lines.py - ovbrowse watch --json run for the watch scripts ---===#
# Imported by watch_memory.sh and watch_latency.sh (PYTHONPATH is this folder): starts
# `ovbrowse watch --json --library LIBRARY`, hands out the lines it prints, and stops it.
import os
import selectors
import subprocess
import sys
import time


class Watch:
    def __init__(self, ovbrowse, library, script):
        self._script = script  # named in the messages of a run that fails
        self.process = subprocess.Popen([ovbrowse, "watch", "--json", "--library", library],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._selector = selectors.DefaultSelector()
        self._selector.register(self.process.stdout, selectors.EVENT_READ)
        self._buffer = b""

    def next_line(self, limit):
        """The next line printed within limit seconds, and when it came; ends the script
        when none comes."""
        deadline = time.monotonic() + limit
        while b"\n" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not self._selector.select(left):
                sys.exit("%s: no tree within %g s" % (self._script, limit))
            # A tree of a large library is many megabytes on one line.
            chunk = os.read(self.process.stdout.fileno(), 1 << 22)
            if not chunk:
                sys.exit("%s: ovbrowse watch ended" % self._script)
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return time.monotonic(), line

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait(timeout=60)
