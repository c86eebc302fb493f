#!/usr/bin/env python3
"""Writes the property-list fixtures of tests/platform/plist (run from anywhere).

valid/    files that Python's plistlib reads; `ovplist json` must agree with it on each
invalid/  files our reader must refuse

Binary files are written by plistlib itself; the hand-written XML files cover what
plistlib's writer never produces (entities, CDATA, comments, DOCTYPE subsets, BOM,
CRLF). The output is deterministic: run it again and nothing changes.
"""
import datetime
import os
import plistlib
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
VALID = os.path.join(HERE, "fixtures", "valid")
INVALID = os.path.join(HERE, "fixtures", "invalid")


def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def every_type():
    return {
        "string": "plain",
        "unicode": "Noël — 春天旋律 🎵",
        "empty string": "",
        "spaces": "  lead and trail  ",
        "escapes": "a & b < c > d \" e ' f",
        "int zero": 0,
        "int small": 7,
        "int negative": -42,
        "int max": 2**63 - 1,
        "int min": -(2**63),
        "uint max": 2**64 - 1,
        "int 2^32": 2**32,
        "real": 3.25,
        "real tiny": 5e-324,
        "real big": 1.7976931348623157e308,
        "real negative": -0.1,
        "true": True,
        "false": False,
        "date": datetime.datetime(2021, 7, 15, 1, 0, 7),
        "date old": datetime.datetime(1904, 1, 1, 0, 0, 0),
        "data": bytes(range(256)),
        "empty data": b"",
        "array": [1, "two", 3.5, False, [], {}],
        "empty array": [],
        "empty dict": {},
        "nested": {"a": {"b": {"c": [[["deep"]]]}}},
    }


def library_like():
    tracks = {}
    for i in range(1, 40):
        tracks[str(1000 + i)] = {
            "Track ID": 1000 + i,
            "Name": "Song %d" % i,
            "Artist": "Artist %d" % (i % 5),
            "Size": 1000000 + i * 7919,
            "Total Time": 180000 + i,
            "Date Added": datetime.datetime(2006, 1, 1, 0, i, 0),
            "Location": "file:///Music/Song%%20%d.mp3" % i,
            "Disabled": i % 7 == 0,
        }
    playlists = [
        {"Name": "Library", "Master": True, "Playlist ID": 1, "Playlist Items": [{"Track ID": t} for t in range(1001, 1040)]},
        {"Name": "Shared", "Playlist ID": 2, "Smart Info": b"\x01\x01\x00\x03", "Playlist Items": [{"Track ID": 1001}]},
    ]
    return {"Major Version": 1, "Minor Version": 1, "Application Version": "12.9.5.5", "Tracks": tracks, "Playlists": playlists}


def binary_fixtures():
    put(VALID, "every-type.bplist", plistlib.dumps(every_type(), fmt=plistlib.FMT_BINARY, sort_keys=False))
    put(VALID, "library.bplist", plistlib.dumps(library_like(), fmt=plistlib.FMT_BINARY, sort_keys=False))
    put(VALID, "scalar-root.bplist", plistlib.dumps("just a string", fmt=plistlib.FMT_BINARY))
    put(VALID, "array-root.bplist", plistlib.dumps([1, 2, 3, "x" * 40, list(range(20))], fmt=plistlib.FMT_BINARY))
    # Many objects: refs and offsets wider than one byte.
    put(VALID, "wide-refs.bplist", plistlib.dumps({"k%d" % i: "v%d" % i for i in range(400)}, fmt=plistlib.FMT_BINARY, sort_keys=False))
    # The same list shares its equal scalars; plistlib keeps one object per distinct value.
    put(VALID, "shared.bplist", plistlib.dumps([{"x": "same", "y": "same"}] * 3, fmt=plistlib.FMT_BINARY))

    good = plistlib.dumps({"a": [1, 2], "b": "text"}, fmt=plistlib.FMT_BINARY, sort_keys=False)
    put(VALID, "small.bplist", good)  # the reader test mutates it byte by byte
    put(INVALID, "truncated.bplist", good[: len(good) - 10])
    trailer = bytearray(good[-32:])
    body = good[:-32]
    bad = bytearray(trailer)
    bad[24:32] = struct.pack(">Q", len(good) + 100)  # offset table beyond the file
    put(INVALID, "table-out-of-range.bplist", body + bytes(bad))
    bad = bytearray(trailer)
    bad[16:24] = struct.pack(">Q", 99)  # top object beyond the count
    put(INVALID, "top-out-of-range.bplist", body + bytes(bad))
    put(INVALID, "cycle.bplist", cyclic_binary())
    put(INVALID, "bad-version.bplist", b"bplist15" + good[8:])


def cyclic_binary():
    # Object 0: an array holding object 1; object 1: an array holding object 0.
    objects = [b"\xA1\x01", b"\xA1\x00"]
    out = bytearray(b"bplist00")
    offsets = []
    for o in objects:
        offsets.append(len(out))
        out += o
    table = len(out)
    out += bytes(offsets)
    out += b"\x00" * 6 + bytes([1, 1]) + struct.pack(">QQQ", len(objects), 0, table)
    return bytes(out)


HEADER = ('<?xml version="1.0" encoding="UTF-8"?>\n'
          '<!DOCTYPE plist PUBLIC "-//OV//DTD PLIST 1.0//EN" "http://www.ovbrowse.example/DTDs/PropertyList-1.0.dtd">\n'
          '<plist version="1.0">\n')


def plistlib_xml(value):
    """plistlib's XML, with the generic DOCTYPE the project writes in place of its own."""
    lines = plistlib.dumps(value, sort_keys=False).decode("utf-8").split("\n")
    lines[1] = HEADER.split("\n")[1]
    return "\n".join(lines)


def xml_fixtures():
    put(VALID, "every-type.xml", plistlib_xml(every_type()))
    put(VALID, "library.xml", plistlib_xml(library_like()))
    put(VALID, "entities.xml", HEADER + "<dict>\n"
        "\t<key>predefined</key><string>&amp;&lt;&gt;&quot;&apos;</string>\n"
        "\t<key>references</key><string>&#65;&#x42;&#x20AC;&#128512;</string>\n"
        "\t<key>cdata</key><string><![CDATA[<not a tag> & not an entity]]></string>\n"
        "\t<key>comment inside</key><string>be<!-- gone -->fore</string>\n"
        "\t<key>k&amp;y</key><integer>+12</integer>\n"
        "\t<key>reals</key><array><real>1e3</real><real>-2.5E-3</real><real>.5</real><real>7</real></array>\n"
        "</dict>\n</plist>\n")
    put(VALID, "whitespace.xml", HEADER + "<dict>\n"
        "\t<key> spaced key </key>\n\n\t\t<string>\n\ttabs and\n  newlines\n</string>\n"
        "\t<!-- a comment between entries -->\n"
        "\t<key>empty forms</key>\n\t<array>\n\t\t<string/>\n\t\t<dict/>\n\t\t<array/>\n\t\t<data/>\n"
        "\t\t<string></string>\n\t\t<true />\n\t\t<false/>\n\t</array>\n"
        "\t<key>data</key>\n\t<data>\n\tSGVs\n\tbG8s\n\tIHdv cmxk\n\t</data>\n"
        "</dict>\n</plist>\n")
    put(VALID, "bom-crlf.xml", "\ufeff" + HEADER.replace("\n", "\r\n") +
        "<dict>\r\n\t<key>text</key><string>line one\r\nline two\rline three</string>\r\n</dict>\r\n</plist>\r\n")
    put(VALID, "doctype-subset.xml", '<?xml version="1.0"?>\n'
        '<!DOCTYPE plist [ <!ELEMENT plist ANY> <!-- ] > --> <!ATTLIST plist version CDATA "1.0"> ]>\n'
        '<?some-pi with data?>\n<plist version="1.0"><array><string>ok</string></array></plist>\n<!-- after -->\n')
    put(VALID, "repeated-keys.xml", HEADER + "<dict>\n"
        "\t<key>a</key><integer>1</integer>\n\t<key>b</key><integer>2</integer>\n"
        "\t<key>a</key><integer>3</integer>\n</dict>\n</plist>\n")
    many = "".join("\t<key>k%d</key><integer>%d</integer>\n" % (i % 50, i) for i in range(120))
    put(VALID, "repeated-keys-many.xml", HEADER + "<dict>\n" + many + "</dict>\n</plist>\n")
    put(VALID, "nonfinite-reals.xml", HEADER + "<array><real>nan</real><real>inf</real><real>-inf</real>"
        "<real>-0.0</real><real>1e400</real></array>\n</plist>\n")
    put(VALID, "no-plist-element.xml", '<?xml version="1.0" encoding="UTF-8"?>\n<dict><key>a</key><true/></dict>\n')
    put(VALID, "unicode-keys.xml", plistlib_xml({"Noël": "ü", "春": {"天": "旋律"}, "emoji 🎵": [""]}))

    put(INVALID, "unknown-tag.xml", HEADER + "<dict>\n\t<key>a</key><foo/>\n</dict>\n</plist>\n")
    put(INVALID, "unbalanced.xml", HEADER + "<array>\n\t<string>x</string>\n</dict>\n</plist>\n")
    put(INVALID, "key-without-value.xml", HEADER + "<dict>\n\t<key>a</key>\n</dict>\n</plist>\n")
    put(INVALID, "truncated.xml", HEADER + "<dict>\n\t<key>a</key><string>never clo")
    put(INVALID, "bad-base64.xml", HEADER + "<data>SGVs*bG8=</data>\n</plist>\n")
    put(INVALID, "bad-date.xml", HEADER + "<date>2021-02-30T00:00:00Z</date>\n</plist>\n")
    put(INVALID, "bad-integer.xml", HEADER + "<integer>18446744073709551616</integer>\n</plist>\n")
    put(INVALID, "bad-utf8.xml", HEADER.encode() + b"<string>\xC3\x28</string>\n</plist>\n")
    put(INVALID, "external-entity.xml", '<?xml version="1.0"?>\n<!DOCTYPE plist [ <!ENTITY x SYSTEM "/etc/passwd"> ]>\n'
        "<plist><string>&x;</string></plist>\n")
    put(INVALID, "too-deep.xml", HEADER + "<array>" * 600 + "</array>" * 600 + "\n</plist>\n")
    put(INVALID, "trailing.xml", HEADER + "<true/>\n</plist>\n<true/>\n")
    put(INVALID, "empty.xml", "")


if __name__ == "__main__":
    binary_fixtures()
    xml_fixtures()
