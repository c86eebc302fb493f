#!/usr/bin/env python3
#===- test_ovbrowse_artwork.py - ovbrowse artwork on songs and a library made at test time ---===#
"""Makes songs with ffmpeg and a library naming them as another machine would, then asks
ovbrowse artwork for their pictures.

  test_ovbrowse_artwork.py --bin BUILD/bin [unittest args]
"""

import argparse
import os
import plistlib
import pty
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

BIN = None
OTHER_MACHINE = "/Users/alex/Music/Caf\u0065\u0301"  # as a library written elsewhere names it (NFD)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True, timeout=120)


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:16]
    return struct.unpack(">II", data[16:24])


def file_url(path):
    return "file://" + urllib.parse.quote(path)


class ArtworkTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ovbrowse-artwork-")
        # Here the folder is held composed (NFC); the library names it decomposed.
        cls.music = os.path.join(cls.dir, "Caf\u00e9")
        os.makedirs(os.path.join(cls.music, "plain"))
        cover = os.path.join(cls.dir, "cover.jpg")
        ffmpeg("-f", "lavfi", "-i", "color=c=red:s=64x48", "-frames:v", "1", cover)
        ffmpeg("-f", "lavfi", "-i", "sine=d=0.2", "-i", cover, "-map", "0:a", "-map", "1", "-c:a", "libmp3lame",
               "-c:v", "copy", "-id3v2_version", "3", "-metadata:s:v:0", "comment=Cover (front)",
               os.path.join(cls.music, "song.mp3"))
        ffmpeg("-f", "lavfi", "-i", "sine=d=0.2", "-c:a", "libmp3lame", os.path.join(cls.music, "plain", "bare.mp3"))
        tracks = {}
        for tid, pid, name in ((11, "00000000000000AB", "song.mp3"), (12, "00000000000000AC", "plain/bare.mp3")):
            tracks[str(tid)] = {"Track ID": tid, "Persistent ID": pid, "Name": name, "Kind": "MPEG audio file",
                                "Total Time": 200, "Track Type": "File",
                                "Location": file_url(OTHER_MACHINE + "/" + name)}
        library = {"Major Version": 1, "Minor Version": 1, "Application Version": "12.9.5.5", "Tracks": tracks,
                   "Playlists": [{"Name": "Library", "Master": True, "Playlist ID": 1,
                                  "Playlist Persistent ID": "0000000000000001", "All Items": True,
                                  "Playlist Items": [{"Track ID": 11}, {"Track ID": 12}]}]}
        cls.library = os.path.join(cls.dir, "Library.xml")
        with open(cls.library, "wb") as f:
            plistlib.dump(library, f)
        cls.binary_library = os.path.join(cls.dir, "Library.bplist")
        with open(cls.binary_library, "wb") as f:
            plistlib.dump(library, f, fmt=plistlib.FMT_BINARY)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.prefs = tempfile.mkdtemp(prefix="prefs-", dir=self.dir)
        self.addCleanup(shutil.rmtree, self.prefs, True)

    def run_artwork(self, *args, env=None, stdout=subprocess.PIPE):
        e = dict(os.environ)
        e["OV_PREFERENCES_DIR"] = self.prefs
        e.update(env or {})
        return subprocess.run([os.path.join(BIN, "ovbrowse"), "artwork", *args], env=e, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=120)

    def mapped(self, *args, **kwargs):
        return self.run_artwork(*args, "--library", self.library, "--map", OTHER_MACHINE + "=" + self.music, **kwargs)

    def assert_fails(self, r, status, text):
        self.assertEqual(r.returncode, status, r.stderr)
        lines = r.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("ovbrowse artwork: "), lines)
        self.assertIn(text, lines[0])

    def test_by_track_id_and_persistent_id_in_either_case(self):
        for track in ("11", "00000000000000AB", "00000000000000ab"):
            with self.subTest(track=track):
                r = self.mapped(track)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(png_size(r.stdout), (64, 48))

    def test_a_binary_library(self):
        r = self.run_artwork("00000000000000AB", "--library", self.binary_library,
                             "--map", OTHER_MACHINE + "=" + self.music)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(png_size(r.stdout), (64, 48))

    def test_size_and_output_file(self):
        out = os.path.join(self.prefs, "picture.png")
        r = self.mapped("11", "--size", "16", "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"")
        with open(out, "rb") as f:
            self.assertEqual(png_size(f.read()), (16, 12))

    def test_mappings_from_the_hosts_preferences(self):
        # The user's own preferences (--library would give the plug-in private ones).
        with open(os.path.join(self.prefs, "org.tavros.shared.plist"), "wb") as f:
            plistlib.dump({"MelvanoRecentDatabases": [file_url(self.library)]}, f)
        with open(os.path.join(self.prefs, "org.ovbrowse.plist"), "wb") as f:
            plistlib.dump({"PathMappings": [{"From": "/elsewhere", "To": "/"}, {"From": 3},
                                            {"From": OTHER_MACHINE + "/", "To": self.music}]}, f)
        r = self.run_artwork("11")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(png_size(r.stdout), (64, 48))

    def test_failures_say_why_on_one_line(self):
        self.assert_fails(self.mapped("12"), 1, "track 12 has no picture: no picture in the file or beside it")
        self.assert_fails(self.mapped("99"), 1, "ovbrowse artwork: no track 99")
        self.assert_fails(self.run_artwork("11", "--library", self.library), 1,  # not mapped
                          "track 11 has no picture: the track's file %s/song.mp3 is not there (see --map)"
                          % OTHER_MACHINE)
        self.assert_fails(self.mapped("11", env={"OV_MELVANO_ACCESS_FRAMEWORK": "/nonexistent/"}), 1,
                          "no artwork library")
        self.assert_fails(self.run_artwork(), 2, "no TRACK given")
        self.assert_fails(self.mapped("11", "--size", "0"), 2, "--size")

    def test_never_onto_a_terminal(self):
        leader, follower = pty.openpty()
        try:
            r = self.mapped("11", stdout=follower)
        finally:
            os.close(follower)
            os.close(leader)
        self.assert_fails(r, 2, "terminal")


def claim_huge(path, chain, claim):
    """Makes the atom at the end of the path of atom types (each the last in its parent, as
    ffmpeg writes them) claim claim bytes, its parents and its first child grown to match,
    and the file sparse to that size: the bytes are there to read, but take no disk."""
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        at, end, offsets = 0, len(data), []
        for kind in chain:
            while at + 8 <= end:
                size, found = struct.unpack(">I4s", data[at:at + 8])
                if found == kind:
                    break
                at += size
            else:
                raise AssertionError("no %r atom" % kind)
            offsets.append(at)
            end = at + size
            at += 12 if kind == b"meta" else 8
        grow = claim - struct.unpack(">I", data[offsets[-1]:offsets[-1] + 4])[0]
        for o in offsets + [offsets[-1] + 8]:
            struct.pack_into(">I", data, o, struct.unpack(">I", data[o:o + 4])[0] + grow)
        f.seek(0)
        f.write(data)
        f.truncate(offsets[-1] + claim)


class HugeClaimTest(unittest.TestCase):
    """Pictures whose headers claim far more than the limit, in sparse files that really
    are that long: no picture, without reading what they claim."""

    PEAK_KIB = 100 * 1024

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ovbrowse-artwork-huge-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        cover = os.path.join(self.dir, "cover.jpg")
        ffmpeg("-f", "lavfi", "-i", "color=c=red:s=64x48", "-frames:v", "1", cover)
        os.mkdir(os.path.join(self.dir, "songs"))  # no cover file beside them

        m4a = os.path.join(self.dir, "songs", "covr.m4a")
        ffmpeg("-f", "lavfi", "-i", "sine=d=0.2", "-i", cover, "-map", "0:a", "-map", "1", "-c:a", "aac",
               "-c:v", "copy", "-disposition:v:0", "attached_pic", m4a)
        claim_huge(m4a, [b"moov", b"udta", b"meta", b"ilst", b"covr"], 2 << 30)

        mp3 = os.path.join(self.dir, "songs", "id3.mp3")
        ffmpeg("-f", "lavfi", "-i", "sine=d=0.2", "-i", cover, "-map", "0:a", "-map", "1", "-c:a", "libmp3lame",
               "-c:v", "copy", "-id3v2_version", "3", mp3)
        # The largest tag ID3v2 can claim (256 MiB), its frames as they were, then a hole,
        # then the audio, so that the file is still told an MP3 by its content.
        with open(mp3, "r+b") as f:
            data = f.read()
            b = data[6:10]
            tag_end = 10 + (b[0] << 21 | b[1] << 14 | b[2] << 7 | b[3])
            f.seek(6)
            f.write(b"\x7f\x7f\x7f\x7f")
            f.seek(10 + (1 << 28) - 1)
            f.write(data[tag_end:])

        self.songs = {"13": m4a, "14": mp3}
        tracks = {tid: {"Track ID": int(tid), "Persistent ID": "00000000000000%s" % tid, "Name": tid,
                        "Location": file_url(path), "Track Type": "File"} for tid, path in self.songs.items()}
        self.library = os.path.join(self.dir, "Library.xml")
        with open(self.library, "wb") as f:
            plistlib.dump({"Major Version": 1, "Minor Version": 1, "Application Version": "12.9.5.5",
                           "Tracks": tracks,
                           "Playlists": [{"Name": "Library", "Master": True, "Playlist ID": 1,
                                          "Playlist Persistent ID": "0000000000000001", "All Items": True,
                                          "Playlist Items": [{"Track ID": int(t)} for t in self.songs]}]}, f)
        self.home = os.path.join(self.dir, "home")
        os.mkdir(self.home)

    def test_no_picture_and_a_small_peak(self):
        for tid, path in self.songs.items():
            with self.subTest(song=os.path.basename(path)):
                env = {k: v for k, v in os.environ.items() if not k.startswith("OV_")}
                env["HOME"] = self.home
                p = subprocess.Popen([os.path.join(BIN, "ovbrowse"), "artwork", tid, "--library", self.library,
                                      "-o", os.path.join(self.dir, "out.png")],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                stderr = p.stderr.read().decode()
                _, status, usage = os.wait4(p.pid, 0)
                p.returncode = os.waitstatus_to_exitcode(status)
                self.assertEqual(p.returncode, 1, stderr)
                self.assertEqual(stderr, "ovbrowse artwork: track %s has no picture: no picture in the file or beside it\n" % tid)
                self.assertLess(usage.ru_maxrss, self.PEAK_KIB, "peak KiB of ovbrowse artwork")
                self.assertFalse(os.path.exists(os.path.join(self.dir, "out.png")))


def main():
    global BIN
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args, rest = parser.parse_known_args()
    BIN = os.path.abspath(args.bin)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
