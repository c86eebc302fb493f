#!/usr/bin/env python3
#===- test_json_documents.py - every --json document of ovbrowse and ovplist against its schema ---===#
"""Runs each command that prints a JSON document, on the example library, a generated
library and the ways they fail, and validates what it prints against the schemas in
docs/json (python3-jsonschema, draft 2020-12). Runs with the HOME that
tests/support/private_home.py gives and no test variables, as a user runs the tools.

  test_json_documents.py --bin BUILD/bin --schemas docs/json --example PATH --make-library PATH
"""

import argparse
import json
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import jsonschema

BIN = SCHEMAS = EXAMPLE = MAKE_LIBRARY = None
RUN_LIMIT = 300.0
TRACK_FACTS = {"Artist": "artist", "Album Artist": "albumArtist", "Album": "album", "Genre": "genre",
               "Composer": "composer", "Year": "year", "Track Number": "trackNumber", "Disc Number": "discNumber",
               "Rating": "rating", "Play Count": "playCount", "Size": "size", "Kind": "kind"}


def validator(name):
    store = {}
    for file in os.listdir(SCHEMAS):
        if file.endswith(".schema.json"):
            with open(os.path.join(SCHEMAS, file), encoding="utf-8") as f:
                schema = json.load(f)
            store[schema["$id"]] = schema
    schema = store["https://ovbrowse.example/json/" + name]
    jsonschema.Draft202012Validator.check_schema(schema)
    resolver = jsonschema.RefResolver.from_schema(schema, store=store)
    return jsonschema.Draft202012Validator(schema, resolver=resolver)


def run(tool, *args, stdin=None, env=None):
    return subprocess.run([os.path.join(BIN, tool), *args], capture_output=True, timeout=RUN_LIMIT, input=stdin,
                          env=env)


class Documents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ovtest-json-")
        # Over the few thousand objects from which the tree's writer formats on helper threads.
        cls.generated = os.path.join(cls.dir, "generated.xml")
        subprocess.run([sys.executable, MAKE_LIBRARY, "--tracks", "6000", "--out", cls.generated],
                       check=True, timeout=RUN_LIMIT)
        cls.damaged = os.path.join(cls.dir, "damaged.xml")
        with open(EXAMPLE, "rb") as f, open(cls.damaged, "wb") as out:
            out.write(f.read()[:20000])
        cls.libraries = {"example": EXAMPLE, "generated": cls.generated}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def document(self, schema, tool, *args, status=0, stdin=None):
        """The document tool prints, checked against the schema: its format first."""
        r = run(tool, *args, stdin=stdin)
        self.assertEqual(r.returncode, status, r.stderr.decode(errors="replace"))
        lines = r.stdout.decode().splitlines()
        self.assertEqual(len(lines), 1, r.stdout[:300])
        doc = json.loads(lines[0])
        self.check(schema, doc, "ovplist/1" if tool == "ovplist" else "ovbrowse/1")
        return doc

    def check(self, schema, doc, format_="ovbrowse/1"):
        self.assertEqual(next(iter(doc)), "format")
        self.assertEqual(doc["format"], format_)
        errors = sorted(validator(schema).iter_errors(doc), key=lambda e: list(e.path))
        self.assertEqual([f"{list(e.path)}: {e.message[:200]}" for e in errors], [])

    def test_tree_and_paste_on_each_library(self):
        for name, library in self.libraries.items():
            with self.subTest(name):
                doc = self.document("tree.schema.json", "ovbrowse", "tree", "--json", "--library", library)
                self.assertTrue(doc["objects"])
                board = os.path.join(self.dir, name + ".pasteboard")
                r = run("ovbrowse", "copy", "Melvano", "--library", library, "-o", board)
                self.assertEqual(r.returncode, 0, r.stderr)
                pasted = self.document("tree.schema.json", "ovbrowse", "paste", "--json", board, "--library", library)
                self.assertEqual(pasted["root"]["name"], "Pasteboard")

    def test_objects_carry_their_tracks_facts(self):
        with open(EXAMPLE, "rb") as f:
            tracks = plistlib.load(f)["Tracks"]
        doc = self.document("tree.schema.json", "ovbrowse", "tree", "--json", "--library", EXAMPLE)
        for oid, o in doc["objects"].items():
            record = tracks[oid]
            for key, name in TRACK_FACTS.items():
                with self.subTest(track=oid, key=key):
                    # Absent when the track has none.
                    self.assertEqual(o.get(name), record.get(key))
            if "Date Added" in record:
                self.assertEqual(o["dateAdded"], record["Date Added"].strftime("%Y-%m-%dT%H:%M:%SZ"))
        types = {o["type"] for o in doc["objects"].values()}
        self.assertEqual(types, {"audio", "video"})

    def test_failure_documents(self):
        cases = [
            # No preferences at all, and --json: never the example library.
            ("tree.schema.json", ("tree", "--json"), "no-library"),
            ("tree.schema.json", ("tree", "--json", "--library", os.path.join(self.dir, "absent.xml")), "no-tree"),
            ("tree.schema.json", ("tree", "--json", "--library", self.damaged), "no-tree"),
            ("info.schema.json", ("info", "--json"), None),
            ("search.schema.json", ("search", "x", "--json"), "no-library"),
            ("search.schema.json", ("search", "x", "--json", "--in", "No Such Group", "--library", EXAMPLE),
             "not-found"),
            ("search.schema.json", ("search", "x", "--json", "--library", self.damaged), "no-tree"),
            ("ls.schema.json", ("ls", "No Such Group", "--json", "--library", EXAMPLE), "not-found"),
            ("ls.schema.json", ("ls", "Favourites", "--json", "--library", self.damaged), "no-tree"),
            ("ls-line.schema.json", ("ls", "No Such Group", "--json-lines", "--library", EXAMPLE), "not-found"),
            ("show.schema.json", ("show", "999999", "--json", "--library", EXAMPLE), "not-found"),
            ("show.schema.json", ("show", "1001", "--json"), "no-library"),
            ("menu.schema.json", ("menu", "Favourites", "--json"), "no-library"),
            ("menu.schema.json", ("menu", "No Such Group", "--json", "--library", EXAMPLE), "not-found"),
            ("menu.schema.json", ("menu", "--track", "999999", "--json", "--library", EXAMPLE), "not-found"),
            ("library.schema.json", ("library", "show", "--json"), "no-library"),
        ]
        for schema, args, code in cases:
            with self.subTest(args=args):
                doc = self.document(schema, "ovbrowse", *args, status=0 if code is None else 1)
                if code:
                    self.assertEqual(doc["error"]["code"], code)
        paste = self.document("tree.schema.json", "ovbrowse", "paste", "--json", self.damaged, "--library", EXAMPLE,
                              status=1)
        self.assertIn("error", paste)
        stats = self.document("ovplist-stats.schema.json", "ovplist", "stats", "--json", self.damaged, status=1)
        self.assertIn("error", stats)

    def test_menus(self):
        for args in (("Favourites",), ("--track", "1001"), ("--track", "1009", "--in", "Favourites")):
            with self.subTest(args=args):
                menu = self.document("menu.schema.json", "ovbrowse", "menu", *args, "--json", "--library", EXAMPLE)
                self.assertIn("contextMenuOpen", [item["action"] for item in menu["items"]])

    def test_info_search_ls_show_and_stats(self):
        info = self.document("info.schema.json", "ovbrowse", "info", "--json", "--library", EXAMPLE)
        self.assertEqual(info["mediaTypes"], ["audio", "video"])
        self.assertEqual(info["canLoad"], info["canLoadData"])
        for name, library in self.libraries.items():
            with self.subTest(name):
                found = self.document("search.schema.json", "ovbrowse", "search", "", "--json", "--library", library)
                self.assertEqual(found["count"], len(found["results"]))
                chosen = self.document("search.schema.json", "ovbrowse", "search", "", "--json", "--limit", "3",
                                       "--fields", "id,year,type", "--library", library)
                self.assertTrue(all(list(r) == ["id", "year", "type"] for r in chosen["results"]))
                root = self.document("ls.schema.json", "ovbrowse", "ls", "Melvano", "--json", "--library", library)
                self.assertTrue(root["groups"] and root["tracks"])
                r = run("ovbrowse", "ls", "Melvano", "--json-lines", "--library", library)
                self.assertEqual(r.returncode, 0)
                lines = [json.loads(line) for line in r.stdout.decode().splitlines()]
                for line in lines:
                    self.check("ls-line.schema.json", line)
                # The lines are the document's items, in its order.
                strip = lambda d: {k: v for k, v in d.items() if k != "format"}
                self.assertEqual([strip(line) for line in lines], root["groups"] + root["tracks"])
                track = root["tracks"][0]["id"]
                shown = self.document("show.schema.json", "ovbrowse", "show", track, "--json", "--library", library)
                self.assertEqual(shown["item"], root["tracks"][0])
                group = root["groups"][0]["id"]
                self.document("show.schema.json", "ovbrowse", "show", group, "--json", "--library", library)
                self.document("ovplist-stats.schema.json", "ovplist", "stats", "--json", library)

    def test_watch_lines(self):
        watch = subprocess.Popen([os.path.join(BIN, "ovbrowse"), "watch", "--json", "--library", EXAMPLE],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            line = watch.stdout.readline()
        finally:
            watch.terminate()
            watch.wait(timeout=RUN_LIMIT)
            watch.stdout.close()
        self.check("tree.schema.json", json.loads(line))


class DocumentedExamples(unittest.TestCase):
    """The jq examples of docs/json.md, run as written, on the library a user has set."""

    def test_each_example_runs_and_prints(self):
        with open(os.path.join(SCHEMAS, os.pardir, "json.md"), encoding="utf-8") as f:
            text = f.read()
        block = text.split("## Examples with jq", 1)[1].split("```sh\n", 1)[1].split("```", 1)[0]
        examples = [line for line in block.splitlines() if line and not line.startswith("#")]
        self.assertGreater(len(examples), 5)
        # A home of its own: the other tests see a user who has set no library.
        home = tempfile.mkdtemp(prefix="ovtest-json-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        env = dict(os.environ, HOME=home, PATH=os.path.abspath(BIN) + os.pathsep + os.environ["PATH"])
        r = run("ovbrowse", "library", "set", EXAMPLE, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        for example in examples:
            with self.subTest(example):
                r = subprocess.run(["bash", "-o", "pipefail", "-c", example], env=env, capture_output=True,
                                   timeout=RUN_LIMIT)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, b"")
                if "> /dev/null" not in example:
                    self.assertTrue(r.stdout.strip(), example)


class Fields(unittest.TestCase):
    def test_fields_choose_and_order_the_columns(self):
        cases = [
            (("ls", "Favourites", "--fields", "name,id"), "Lanterns\t1009"),
            (("show", "1001", "--fields", "year,Bit Rate"), "year: 2014\nBit Rate: 256"),
            (("search", "light", "--fields", "id,album"), "1001\tLanterns\n1005\tLanterns"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                r = run("ovbrowse", *args, "--library", EXAMPLE)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.decode().startswith(expected + "\n"), r.stdout)

    def test_bad_fields_are_usage_errors(self):
        for args in (("ls", "Favourites", "--fields", "nosuch"), ("ls", "Favourites", "--fields", "id,,name"),
                     ("search", "x", "--fields", ""), ("ls", "Favourites", "--json", "--json-lines")):
            with self.subTest(args=args):
                r = run("ovbrowse", *args, "--library", EXAMPLE)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(len(r.stderr.decode().splitlines()), 1, r.stderr)


def main():
    global BIN, SCHEMAS, EXAMPLE, MAKE_LIBRARY
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--schemas", required=True)
    parser.add_argument("--example", required=True)
    parser.add_argument("--make-library", required=True)
    args, rest = parser.parse_known_args()
    BIN, SCHEMAS, EXAMPLE, MAKE_LIBRARY = args.bin, args.schemas, args.example, args.make_library
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
