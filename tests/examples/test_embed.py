#===- test_embed.py - the example host on the example library, and after a rewrite ---===#
"""Usage: test_embed.py --bin BUILD/bin --example Library.xml

Runs ovhost-embed with a temporary HOME on a copy of the library: it prints the top
groups with ovbrowse's counts, and prints them again, changed, after the file is
rewritten in place of the old one (as the player saves it)."""

import argparse
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

BIN = EXAMPLE = None
PATIENCE = 60


class EmbedTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ovtest_embed-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("OV_", "XDG_"))}
        self.env.update(HOME=self.work, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                        XDG_CACHE_HOME=os.path.join(self.work, "cache"))
        self.library = os.path.join(self.work, "Library.xml")
        shutil.copyfile(EXAMPLE, self.library)

    def expected_lines(self):
        out = subprocess.run([os.path.join(BIN, "ovbrowse"), "--library", self.library, "tree", "--json",
                              "--depth", "1"], env=self.env, capture_output=True, text=True, check=True).stdout
        root = json.loads(out)["root"]
        return [root["name"]] + ["  %s  %d objects" % (g["name"], len(g["objects"])) for g in root["children"]]

    def test_prints_the_tree_once(self):
        out = subprocess.run([os.path.join(BIN, "ovhost-embed"), self.library, "--once"], env=self.env,
                             capture_output=True, text=True, timeout=PATIENCE)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.splitlines(), self.expected_lines())

    def test_failures_are_told_on_one_line(self):
        missing = os.path.join(self.work, "none.xml")
        for library, env, message in (
                (missing, {}, "ovhost-embed: the plug-in published no tree\n"),
                (self.library, {"OV_PLUGINS_DIR": os.path.join(self.work, "nowhere")},
                 "ovhost-embed: cannot load the plug-in from %s/nowhere: " % self.work)):
            with self.subTest(message=message):
                # A temp folder of this run alone: other tests make theirs at the same time.
                scratch = tempfile.mkdtemp(dir=self.work)
                out = subprocess.run([os.path.join(BIN, "ovhost-embed"), library, "--once"],
                                     env={**self.env, **env, "TMPDIR": scratch}, capture_output=True, text=True,
                                     timeout=PATIENCE)
                self.assertEqual(out.returncode, 1)
                self.assertTrue(out.stderr.startswith(message), out.stderr)
                self.assertEqual(out.stderr.count("\n"), 1, out.stderr)
                # The private preferences folder goes with the program.
                self.assertEqual(os.listdir(scratch), [])

    def test_prints_again_after_a_rewrite(self):
        host = subprocess.Popen([os.path.join(BIN, "ovhost-embed"), self.library], env=self.env,
                                stdout=subprocess.PIPE, text=True)
        self.addCleanup(host.wait)
        self.addCleanup(host.terminate)
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(l.rstrip("\n")) for l in host.stdout], daemon=True).start()
        first = [lines.get(timeout=PATIENCE) for _ in self.expected_lines()]
        self.assertIn("  Favourites  5 objects", first)
        with open(self.library, encoding="utf-8") as f:
            text = f.read().replace("<string>Favourites</string>", "<string>Best Loved</string>")
        with open(self.library + ".new", "w", encoding="utf-8") as f:
            f.write(text)
        os.rename(self.library + ".new", self.library)
        self.assertEqual(lines.get(timeout=PATIENCE), "changed")
        second = [lines.get(timeout=PATIENCE) for _ in first]
        self.assertIn("  Best Loved  5 objects", second)
        self.assertNotIn("  Favourites  5 objects", second)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--example", required=True)
    args, rest = parser.parse_known_args()
    BIN, EXAMPLE = os.path.abspath(args.bin), os.path.abspath(args.example)
    unittest.main(argv=[sys.argv[0], *rest])
