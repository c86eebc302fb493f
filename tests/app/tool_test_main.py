#===- tool_test_main.py - the command line of the tool test scripts that take --bin and --example ---===#
"""Imported by test_exchange.py, test_menus.py, test_serve.py, test_serve_attacks.py and
test_hardening.py (beside them):

  run(module)  parses --bin BUILD/bin --example PATH into module.BIN and module.EXAMPLE
               (test_ovbrowse.BIN too, for its helpers), and each name in flags as a
               --NAME switch into module.NAME (upper case), then runs the module's tests
               with the arguments left over (unittest's own).
"""

import argparse
import os
import sys
import unittest

import test_ovbrowse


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
