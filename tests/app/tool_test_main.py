#===- tool_test_main.py - the command line of the tool test scripts that take --bin and --example ---===#
"""Imported by test_exchange.py, test_menus.py, test_serve.py, test_serve_attacks.py,
test_hardening.py and test_user_path.py (beside them):

  run(module)  parses --bin BUILD/bin --example PATH into module.BIN and module.EXAMPLE
               (test_ovbrowse.BIN too, for its helpers), and each name in flags as a
               --NAME switch into module.NAME (upper case), then runs the module's tests
               with the arguments left over (unittest's own).
  UserHome()   a fresh home folder and the environment of a user who set nothing up:
               HOME that folder, no XDG_* and no OV_* variable (what the tests set).
"""

import argparse
import os
import shutil
import sys
import tempfile
import unittest

import test_ovbrowse


class UserHome:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="ovbrowse-user-")

    def env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "OV_"))}
        env["HOME"] = self.dir
        return env

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def run(module, verbosity=1, flags=()):
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--example", required=True)
    for flag in flags:
        parser.add_argument("--" + flag, action="store_true")
    args, rest = parser.parse_known_args()
    module.BIN, module.EXAMPLE = os.path.abspath(args.bin), os.path.abspath(args.example)
    for flag in flags:
        setattr(module, flag.upper(), getattr(args, flag))
    test_ovbrowse.BIN = module.BIN
    unittest.main(module=module, argv=[sys.argv[0], *rest], verbosity=verbosity)
