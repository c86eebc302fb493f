#!/usr/bin/env python3
#===- test_docs.py - the tools' manual pages, completions, desktop entry and icons ---*- Python -*-===#
"""What the build writes below build/share agrees with the tools' own help: every command
and option their --help lists is in the pages and in each shell's completion; the pages
render without warnings; bash's completion, loaded as bash-completion loads it,
completes commands, options, fixed values, files and the example library's groups; the
desktop entry validates and the icon theme has the app icon at each size.
Run: test_docs.py --bin DIR --share DIR --desktop FILE --example LIBRARY"""

import argparse
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

from tool_test_main import UserHome

BIN = SHARE = DESKTOP = EXAMPLE = None
TOOLS = ("ovbrowse", "ovplist")
OPTION_LINE = re.compile(r"^  (?:-(\w), )?\s*--([\w-]+)")


def run(*args, env=None, cwd=None):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, env=env, cwd=cwd)


def help_of(tool, *command):
    out = run(os.path.join(BIN, tool), *command, "--help").stdout
    return out


def commands_of(tool):
    """The commands the tool's help lists (without help itself)."""
    text = help_of(tool)
    section = text.split("\ncommands:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in section.splitlines() if line.split()[0] != "help"]


def options_in(help_text):
    """Every option of a help text, as the words a user types ("-o", "--output")."""
    section = help_text.split("\noptions:\n", 1)[1]
    words = []
    for line in section.splitlines():
        m = OPTION_LINE.match(line)
        if m:
            if m.group(1):
                words.append("-" + m.group(1))
            words.append("--" + m.group(2))
    return words


def page(name):
    return os.path.join(SHARE, "man", "man1", name + ".1")


def rendered(path):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    result = run("man", "--warnings", "-l", path, env=env)
    return result


def roff_words(path):
    """The page's text as man shows it, hyphens as typed."""
    result = rendered(path)
    return result.stdout.replace("\u2010", "-").replace("\u2212", "-")


class ManualPagesTest(unittest.TestCase):
    def test_every_command_and_option_has_its_page(self):
        for tool in TOOLS:
            text = roff_words(page(tool))
            for option in options_in(help_of(tool)):
                self.assertRegex(text, r"(?<![\w-])%s(?![\w-])" % re.escape(option), tool)
            for command in commands_of(tool):
                with self.subTest(tool=tool, command=command):
                    self.assertIn("%s-%s(1)" % (tool, command), text)
                    self.assertTrue(os.path.exists(page(tool + "-" + command) + ".gz"))
                    text_of_command = roff_words(page(tool + "-" + command))
                    self.assertIn("%s %s" % (tool, command), text_of_command)
                    for option in options_in(help_of(tool, command)):
                        self.assertRegex(text_of_command, r"(?<![\w-])%s(?![\w-])" % re.escape(option))

    def test_pages_render_without_warnings(self):
        pages = sorted(f for f in os.listdir(os.path.join(SHARE, "man", "man1")) if f.endswith(".1"))
        self.assertGreater(len(pages), len(TOOLS))
        for name in pages:
            with self.subTest(page=name):
                result = rendered(os.path.join(SHARE, "man", "man1", name))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                if shutil.which("groff"):
                    groff = run("groff", "-ww", "-z", "-man", os.path.join(SHARE, "man", "man1", name))
                    self.assertEqual((groff.returncode, groff.stderr), (0, ""))

    def test_name_line_and_sections(self):
        text = roff_words(page("ovbrowse"))
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "EXIT STATUS", "ENVIRONMENT",
                        "FILES", "SEE ALSO"):
            self.assertRegex(text, r"(?m)^%s$" % heading)
        whatis = run("man", "-l", "-f", page("ovbrowse-tree"))
        self.assertIn("ovbrowse-tree", whatis.stdout + whatis.stderr)
        self.assertRegex(roff_words(page("ovbrowse-tree")), r"(?m)^EXAMPLES$")


def completion_file(shell, tool):
    return {
        "bash": os.path.join(SHARE, "bash-completion", "completions", tool),
        "zsh": os.path.join(SHARE, "zsh", "vendor-completions", "_" + tool),
        "fish": os.path.join(SHARE, "fish", "vendor_completions.d", tool + ".fish"),
    }[shell]


class CompletionFilesTest(unittest.TestCase):
    def test_every_command_and_option_is_in_each_shell(self):
        for shell in ("bash", "zsh", "fish"):
            for tool in TOOLS:
                with open(completion_file(shell, tool)) as f:
                    script = f.read()
                words = set(re.findall(r"[\w-]+", script))
                with self.subTest(shell=shell, tool=tool):
                    wanted = set(commands_of(tool)) | set(options_in(help_of(tool)))
                    for command in commands_of(tool):
                        wanted |= set(options_in(help_of(tool, command)))
                    if shell == "fish":  # fish names options without their dashes (-l json, -s o)
                        wanted = {w.lstrip("-") for w in wanted}
                    self.assertEqual(wanted - words, set())

    def test_scripts_parse(self):
        for shell, check in (("bash", ["bash", "-n"]), ("zsh", ["zsh", "-n"]), ("fish", ["fish", "--no-execute"])):
            if not shutil.which(shell):
                continue
            for tool in TOOLS:
                with self.subTest(shell=shell, tool=tool):
                    result = run(*check, completion_file(shell, tool))
                    self.assertEqual((result.returncode, result.stderr), (0, ""))


BASH_DRIVER = r"""
source "$1"; shift
complete -p "$1" || exit 3
line=("$@")
COMP_WORDS=("${line[@]}")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${line[*]}"
COMP_POINT=${#COMP_LINE}
fn=$(complete -p "$1" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
"$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""


class ShellTest(unittest.TestCase):
    """A user's shell: a fresh home, nothing set up, the built tools on PATH, in a folder of
    its own."""

    def setUp(self):
        self.home = UserHome()
        self.dir = tempfile.mkdtemp(prefix="ovbrowse-complete-")
        self.env = self.home.env()
        self.env["PATH"] = BIN + os.pathsep + self.env.get("PATH", "")

    def tearDown(self):
        self.home.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def check(self, cases, complete):
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(sorted(complete(line)), sorted(expected))


class BashCompletionTest(ShellTest):
    """The completion as bash runs it: complete -p names the function, which fills
    COMPREPLY from COMP_WORDS and COMP_CWORD."""

    def complete(self, *words):
        tool = words[0]
        result = run("bash", "--norc", "--noprofile", "-c", BASH_DRIVER, "bash", completion_file("bash", tool),
                     *words, env=self.env, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        return [line for line in result.stdout.splitlines()[1:] if line]

    def test_commands_and_options(self):
        for tool in TOOLS:
            self.assertEqual(self.complete(tool, ""), commands_of(tool) + ["help"])
            self.assertEqual(sorted(self.complete(tool, "help", "")), sorted(commands_of(tool) + ["help"]))
            self.assertEqual(sorted(self.complete(tool, "-")), sorted(options_in(help_of(tool))))
            for command in commands_of(tool):
                with self.subTest(tool=tool, command=command):
                    self.assertEqual(sorted(self.complete(tool, command, "-")),
                                     sorted(options_in(help_of(tool, command))))
        self.assertEqual(self.complete("ovbrowse", "se"), ["search", "serve"])

    def test_values_operands_and_files(self):
        os.mkdir(os.path.join(self.dir, "lists"))
        for name in ("a.xml", "b.plist"):
            open(os.path.join(self.dir, "lists", name), "w").close()
        cases = [
            (("ovplist", "convert", "x.xml", "--format", ""), ["xml", "binary", "json"]),
            (("ovplist", "convert", "--format=xml", "x.xml", "-o", "lists/a"), ["lists/a.xml"]),
            # bash parts "--format=b" at the "=" (COMP_WORDBREAKS); the value after it is completed.
            (("ovplist", "convert", "x.xml", "--format", "=", "b"), ["binary"]),
            (("ovplist", "convert", "x.xml", "--output", "=", "lists/b"), ["lists/b.plist"]),
            (("ovplist", "lint", "lists/a.xml", "lists/"), ["lists/a.xml", "lists/b.plist"]),
            (("ovplist", "get", "lists/a.xml", ""), []),
            (("ovbrowse", "library", ""), ["show", "set"]),
            (("ovbrowse", "library", "set", "lists/b"), ["lists/b.plist"]),
            (("ovbrowse", "--library", "lists/a.xml", "tree", "--depth", ""), []),
            (("ovbrowse", "tree", "--", "--j"), []),
            # A value named by its words offers them; one named FILE|DIR offers files.
            (("ovbrowse", "export", "Music", "--format", ""), ["m3u8", "xspf", "plist"]),
            (("ovbrowse", "export", "Music", "-o", "lists/a"), ["lists/a.xml"]),
            (("ovbrowse", "export", "Music", "--relative-to", "lists/b"), ["lists/b.plist"]),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(sorted(self.complete(*words)), sorted(expected))

    def test_groups_come_from_the_library(self):
        cases = [
            (("ovbrowse", "--library", EXAMPLE, "menu", "Mixtapes/S"),
             ["Mixtapes/Summer", "Mixtapes/Summer/Beach Day", "Mixtapes/Summer/Summer Hits"]),
            (("ovbrowse", "search", "night", "--library", EXAMPLE, "--in", "Podcasts/N"), ["Podcasts/Night Sky Video"]),
            (("ovbrowse", "copy", "Music", "Mixtapes/Road", "--library=" + EXAMPLE), [EXAMPLE]),
            (("ovbrowse", "copy", "--library=" + EXAMPLE, "Music", "Mixtapes/Road"), ["Mixtapes/Road Trip"]),
            (("ovbrowse", "menu", "--library", "=", EXAMPLE, "--in", "=", "Mixtapes/R"), ["Mixtapes/Road Trip"]),
            (("ovbrowse", "--library", os.path.join(self.dir, "missing.xml"), "menu", ""), []),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(self.complete(*words), expected)


@unittest.skipUnless(shutil.which("fish"), "fish is not installed")
class FishCompletionTest(ShellTest):
    def complete(self, line):
        source = "source %s; source %s; " % (completion_file("fish", "ovbrowse"), completion_file("fish", "ovplist"))
        result = run("fish", "--no-config", "-c", source + "complete -C %s" % shlex_quote(line), env=self.env,
                     cwd=self.dir)
        self.assertEqual(result.stderr, "")
        return [entry.split("\t")[0] for entry in result.stdout.splitlines()]

    def test_complete_as_fish_does(self):
        self.check([
            ("ovbrowse se", ["search", "serve"]),
            ("ovbrowse tree --", [o for o in options_in(help_of("ovbrowse", "tree")) if o.startswith("--")]),
            ("ovplist convert x --format ", ["binary", "json", "xml"]),
            ("ovbrowse library ", ["set", "show"]),
            ("ovbrowse --library %s menu Mixtapes/Summer/" % EXAMPLE,
             ["Mixtapes/Summer/Beach Day", "Mixtapes/Summer/Summer Hits"]),
        ], self.complete)


@unittest.skipUnless(shutil.which("zsh"), "zsh is not installed")
class ZshCompletionTest(ShellTest):
    """zsh's own completion (compinit, _arguments) on a pseudo-terminal."""

    def complete(self, line):
        folder = os.path.join(SHARE, "zsh", "vendor-completions")
        driver = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zsh_complete.zsh")
        result = run("zsh", "-f", driver, folder, line, env=self.env, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def test_complete_as_zsh_does(self):
        self.check([
            ("ovbrowse se", ["search", "serve"]),
            ("ovbrowse -", options_in(help_of("ovbrowse"))),
            ("ovbrowse tree --", [o for o in options_in(help_of("ovbrowse", "tree")) if o.startswith("--")]),
            ("ovplist convert x --format ", ["xml", "binary", "json"]),
            ("ovbrowse library ", ["show", "set"]),
            ("ovbrowse menu --library %s --in Mixtapes/Summer/" % EXAMPLE,
             ["Mixtapes/Summer/Beach\\ Day", "Mixtapes/Summer/Summer\\ Hits"]),
            ("ovbrowse --library=%s copy Mixtapes/R" % EXAMPLE, ["Mixtapes/Road\\ Trip"]),
        ], self.complete)


class HostileGroupNamesTest(ShellTest):
    """Group names are the library's, which anybody may have written: each shell offers them
    as text, quoted where it inserts them, and never runs what they hold."""

    def test_names_are_offered_and_never_run(self):
        marker = os.path.join(self.dir, "ran")
        names = ["$(touch %s1)" % marker, "`touch %s2`" % marker, "a; touch %s3" % marker, "$HOME",
                 "q'uote\"d"]
        playlists = [{"Name": "Library", "Master": True, "Playlist ID": 1, "Playlist Persistent ID": "00000000000000FF",
                      "Visible": False, "All Items": True, "Playlist Items": []}]
        for i, name in enumerate(names):
            playlists.append({"Name": name, "Playlist ID": 10 + i, "Playlist Persistent ID": "%016X" % (0xB00 + i),
                              "Playlist Items": []})
        library = os.path.join(self.dir, "Library.xml")
        with open(library, "wb") as f:
            plistlib.dump({"Major Version": 1, "Minor Version": 1, "Tracks": {}, "Playlists": playlists}, f)
        offered = {"bash": BashCompletionTest.complete(self, "ovbrowse", "--library", library, "menu", "")}
        if shutil.which("fish"):
            offered["fish"] = FishCompletionTest.complete(self, "ovbrowse --library %s menu " % library)
        if shutil.which("zsh"):
            # zsh quotes each match as it will insert it.
            offered["zsh"] = [re.sub(r"\\(.)", r"\1", m)
                              for m in ZshCompletionTest.complete(self, "ovbrowse --library %s menu " % library)]
        for shell, matches in offered.items():
            with self.subTest(shell=shell):
                self.assertEqual(sorted(matches), sorted(names + ["Library"]))
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith("ran")], [])


def shlex_quote(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    return struct.unpack(">II", head[16:24])


class DesktopEntryTest(unittest.TestCase):
    def test_entry(self):
        with open(DESKTOP) as f:
            entry = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        self.assertEqual(entry["Name"], "Melvano Library")
        self.assertEqual(entry["Exec"], "ovbrowse serve --open")
        self.assertIn("--open", options_in(help_of("ovbrowse", "serve")))
        for size in (32, 64, 128, 256):
            with self.subTest(size=size):
                icon = os.path.join(SHARE, "icons", "hicolor", "%dx%d" % (size, size), "apps", entry["Icon"] + ".png")
                self.assertEqual(png_size(icon), (size, size))

    @unittest.skipUnless(shutil.which("desktop-file-validate"), "desktop-file-utils is not installed")
    def test_validates(self):
        result = run("desktop-file-validate", DESKTOP)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("bin", "share", "desktop", "example"):
        parser.add_argument("--" + name, required=True)
    args, rest = parser.parse_known_args()
    BIN, SHARE = os.path.abspath(args.bin), os.path.abspath(args.share)
    DESKTOP, EXAMPLE = os.path.abspath(args.desktop), os.path.abspath(args.example)
    unittest.main(argv=[sys.argv[0], *rest])
