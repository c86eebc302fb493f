#!/usr/bin/env python3
#===- private_home.py - run a test with a home folder of its own ---===#
"""private_home.py COMMAND [ARG...]

Runs COMMAND with HOME a new empty folder and the base-directory variables
(XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME, XDG_STATE_HOME) unset, so that they
fall back into it: whatever the test and the programs it starts (ovbrowse, Chromium,
gio) keep in a home folder lands there, never in the home of whoever runs the tests.
The folder is removed afterwards; the exit status is COMMAND's.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

BASE_DIRECTORIES = ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")


def main(command):
    home = tempfile.mkdtemp(prefix="ovtest-home-")
    env = {k: v for k, v in os.environ.items() if k not in BASE_DIRECTORIES}
    env["HOME"] = home
    try:
        child = subprocess.Popen(command, env=env)
        # ctest ends a test that runs too long with SIGTERM or SIGINT: pass it on, so the
        # test ends and the folder still goes.
        for sig in (signal.SIGTERM, signal.SIGINT):
            signal.signal(sig, lambda number, _frame: child.send_signal(number))
        status = child.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip().splitlines()[0])
    sys.exit(main(sys.argv[1:]))
