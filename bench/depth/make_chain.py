#!/usr/bin/env python3
"""Writes a library whose folders nest N deep (each the only child of the one before), or
the same library as a pasteboard file, for timing the walks of deep trees."""
import argparse
import base64
import sys


def library(depth: int, reverse: bool) -> str:
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n'
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
           '<plist version="1.0">\n<dict>\n'
           '\t<key>Major Version</key><integer>1</integer>\n'
           '\t<key>Minor Version</key><integer>1</integer>\n'
           '\t<key>Application Version</key><string>12.9.5.5</string>\n'
           '\t<key>Tracks</key>\n\t<dict>\n'
           '\t\t<key>1</key>\n\t\t<dict><key>Track ID</key><integer>1</integer>'
           '<key>Name</key><string>Only</string><key>Kind</key><string>MPEG audio file</string>'
           '<key>Persistent ID</key><string>00000000000000AA</string>'
           '<key>Location</key><string>file:///tmp/only.mp3</string></dict>\n'
           '\t</dict>\n\t<key>Playlists</key>\n\t<array>\n'
           '\t\t<dict><key>Name</key><string>Library</string><key>Master</key><true/>'
           '<key>Playlist ID</key><integer>1</integer>'
           '<key>Playlist Persistent ID</key><string>0000000000000001</string>'
           '<key>All Items</key><true/><key>Playlist Items</key><array>'
           '<dict><key>Track ID</key><integer>1</integer></dict></array></dict>\n']
    order = range(depth - 1, -1, -1) if reverse else range(depth)
    for i in order:
        parent = f'<key>Parent Persistent ID</key><string>{0x1000000 + i - 1:016X}</string>' if i else ''
        out.append(f'\t\t<dict><key>Name</key><string>Folder {i}</string>'
                   f'<key>Playlist ID</key><integer>{i + 2}</integer>'
                   f'<key>Playlist Persistent ID</key><string>{0x1000000 + i:016X}</string>{parent}'
                   '<key>Folder</key><true/><key>All Items</key><true/></dict>\n')
    out.append('\t</array>\n</dict>\n</plist>\n')
    return ''.join(out)


def pasteboard(text: str) -> str:
    data = base64.b64encode(text.encode()).decode()
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
            '\t<key>application/x-melvano-library+xml</key>\n'
            f'\t<data>{data}</data>\n</dict>\n</plist>\n')


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--depth', type=int, required=True, help='number of nested folders')
    parser.add_argument('--pasteboard', action='store_true', help='write a pasteboard file')
    parser.add_argument('--reverse', action='store_true', help='list the deepest folder first')
    parser.add_argument('--out', help='output file (default: standard output)')
    a = parser.parse_args()
    text = library(a.depth, a.reverse)
    if a.pasteboard:
        text = pasteboard(text)
    if a.out:
        with open(a.out, 'w', encoding='utf-8') as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
