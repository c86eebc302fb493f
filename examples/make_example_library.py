#!/usr/bin/env python3
#===- make_example_library.py - writes the small example library ---*- Python -*-===#
"""Write examples/Library.xml, a small but complete Melvano library file.

Every kind of track and playlist that the plug-in tells apart appears at least
once, with names a reader can follow, so the file serves as a demo library
and as a fixture for hand checks. The output depends on nothing but this
script: running it again gives the same bytes.

Usage:
  make_example_library.py [OUT]     (default: Library.xml beside this script)
"""

import base64
import hashlib
import os
import sys
import unicodedata
from datetime import datetime, timezone
from urllib.parse import quote

USER = "alex"
MUSIC_FOLDER = "file:///home/%s/Music/Melvano/Melvano%%20Media/" % USER
LIBRARY_DATE = datetime(2021, 7, 15, 9, 30, 0, tzinfo=timezone.utc)


def pid(*parts):
    """A stable persistent ID: 16 hex digits taken from the item's names."""
    h = hashlib.sha1("\x1f".join(str(p) for p in parts).encode("utf-8"))
    return h.hexdigest()[:16].upper()


def url_path(*components):
    # Decomposed UTF-8, spaces as %20, as the player writes its locations.
    out = []
    for c in components:
        c = unicodedata.normalize("NFD", c.replace("/", "_").replace(":", "_"))
        out.append(quote(c, safe="/!$&'()*+,;=:@"))
    return "/".join(out)


def day(y, m, d, hh=12, mm=0):
    return datetime(y, m, d, hh, mm, 0, tzinfo=timezone.utc)

# ---------------------------------------------------------------------------
# Tracks
# ---------------------------------------------------------------------------

ALBUMS = [
    # artist, album, year, genre, kind, ext, titles
    ("The Velvet Harbor", "Lanterns", 2014, "Indie Rock", "AAC audio file",
     ".m4a", ["Northern Lights", "Paper Boats", "The Lighthouse Song",
              "Low Tide", "Lanterns", "Harbor Wall"]),
    ("Mara Lindqvist", "Quiet Rooms", 2009, "Singer/Songwriter",
     "MPEG audio file", ".mp3", ["Morning Coffee", "Letters Home",
                                 "Snow on the Stairs", "Quiet Rooms",
                                 "Goodnight, Oslo"]),
    ("Electric Sparrows", "Satellites & Strangers", 2018, "Electronic",
     "Purchased AAC audio file", ".m4a", ["Satellites", "Strangers",
                                          "Neon Rain", "Circuit Heart",
                                          "Orbit (Reprise)"]),
    ("Hugo Marchetti Trio", "Café Noir", 1998, "Jazz", "Lossless audio file",
     ".m4a", ["Café Noir", "Blue Avenue", "Late Train", "Smoke & Mirrors",
              "Señorita"]),
    ("Okafor & the Wolves", "Howling Season", 2021, "Rock", "MPEG audio file",
     ".mp3", ["Howling Season", "Iron Bridges", "Don't Wait", "Fire Escape",
              "Run the River", "Last Call"]),
    ("Nora Sato", "夜の駅 EP", 2016, "J-Pop", "AAC audio file", ".m4a",
     ["夜の駅", "Little Comet", "Rain on Glass"]),
    ("Various Artists", "Summer '09", 2009, "Pop", "AAC audio file", ".m4a",
     ["Sunburn", "Beach Radio", "Ice Cream Truck", "Wild Summer",
      "Golden Hour", "Postcards", "Tidal"]),
]

# title, width, height, genre
MOVIES = [
    ("The Silent Canyon", 1920, 1080, "Drama"),
    ("Paper Kingdom", 1280, 720, "Kids & Family"),
    ("Midnight Diner", 853, 480, "Comedy"),
]
TV = ("Harbor & Co.", 2, ["Pilot", "The Storm", "Low Water", "Homecoming"])
HOME_VIDEOS = [("Birthday 2019", 1280, 720), ("Vacation — Lake Iris", 640, 480)]
MUSIC_VIDEO = ("Electric Sparrows", "Neon Rain (Video)", 1920, 1080)

# subscription (Album), artist, video?, episodes; the lower-case "field
# notes" is a second subscription that differs from "Field Notes" only by
# letter case, as feeds renamed over time leave behind
PODCASTS = [
    ("The Harbor Hour", "Nadia Okafor", False,
     ["Ep. 1: Tides", "Ep. 2: Fog Horns", "Ep. 3: Night Ferries"]),
    ("Field Notes", "Emil Varga", False, ["#12: Moss", "#13: Lichens"]),
    ("field notes", "Emil Varga", False, ["#14: Ferns"]),
    ("Night Sky Video", "Iris Takeda", True,
     ["Episode 7: Saturn", "Episode 8: The Moon"]),
]


class Lib:
    def __init__(self):
        self.tracks = []        # track dictionaries, in file order
        self.by_cat = {}
        self.next_id = 1001
        self.seq = 0

    def add(self, cat, d):
        self.seq += 1
        tid = self.next_id
        self.next_id += 2       # the player leaves gaps between track IDs
        added = day(2015, 1, 1, 8, self.seq % 60)
        base = {"Track ID": tid}
        base.update(d)
        base.setdefault("Date Modified", added)
        base.setdefault("Date Added", added)
        base["Persistent ID"] = pid("track", cat, d.get("Name"), tid)
        base.setdefault("Track Type", "File")
        # Keep the player's key order: identity first, location and names last.
        order = ["Track ID", "Size", "Total Time", "Disc Number", "Disc Count",
                 "Track Number", "Track Count", "Year", "Date Modified",
                 "Date Added", "Bit Rate", "Sample Rate", "Play Count",
                 "Rating", "Persistent ID", "Track Type", "Protected",
                 "Purchased", "Has Video", "HD", "Video Width", "Video Height",
                 "Movie", "TV Show", "Music Video", "Podcast", "Unplayed",
                 "Series", "Season", "Episode", "Episode Order",
                 "Release Date", "Location", "File Folder Count",
                 "Library Folder Count", "Name", "Artist", "Album Artist",
                 "Album", "Genre", "Kind"]
        t = {k: base[k] for k in order if k in base}
        t.update({k: v for k, v in base.items() if k not in t})
        self.tracks.append(t)
        self.by_cat.setdefault(cat, []).append(tid)
        return tid

    def build(self):
        for ai, (artist, album, year, genre, kind, ext, titles) in \
                enumerate(ALBUMS):
            for i, title in enumerate(titles):
                secs = 150 + (ai * 37 + i * 53) % 240
                k, e = kind, ext
                d = {}
                if ai == 1 and i == 2:
                    # The one protected song of the library.
                    k, e = "Protected AAC audio file", ".m4p"
                    d["Protected"] = True
                    d["Purchased"] = True
                if k.startswith("Purchased"):
                    d["Purchased"] = True
                fname = "%02d %s%s" % (i + 1, title, e)
                d.update({
                    "Size": secs * 32000 + 4096 * i,
                    "Total Time": secs * 1000 + 17 * i,
                    "Track Number": i + 1, "Track Count": len(titles),
                    "Year": year, "Bit Rate": 256,
                    "Location": MUSIC_FOLDER + url_path(
                        "Music", "Compilations" if artist == "Various Artists"
                        else artist, album, fname),
                    "Name": title, "Artist": artist, "Album Artist": artist,
                    "Album": album, "Genre": genre, "Kind": k,
                })
                if (ai + i) % 3 == 0:
                    d["Play Count"] = 1 + (ai * 7 + i) % 19
                if (ai + i) % 4 == 1:
                    d["Rating"] = 80 if i % 2 else 100
                self.add("music", d)

        for title, w, h, genre in MOVIES:
            self.add("movie", {
                "Size": 1400000000 + w * 1000, "Total Time": 5400000 + w,
                "Year": 2012,
                "Has Video": True, "HD": h >= 720, "Video Width": w,
                "Video Height": h, "Movie": True,
                "Location": MUSIC_FOLDER + url_path("Movies", title + ".m4v"),
                "Name": title, "Genre": genre,
                "Kind": "MPEG-4 video file"})

        series, season, eps = TV
        for i, title in enumerate(eps):
            self.add("tv", {
                "Size": 400000000 + i, "Total Time": 2580000 + i * 1000,
                "Track Number": i + 1, "Year": 2020, "Has Video": True, "HD": True,
                "Video Width": 1280, "Video Height": 720, "TV Show": True,
                "Series": series, "Season": season,
                "Episode": "S%02dE%02d" % (season, i + 1),
                "Episode Order": i + 1,
                "Location": MUSIC_FOLDER + url_path(
                    "TV Shows", series, "Season %d" % season,
                    "%02d %s.m4v" % (i + 1, title)),
                "Name": title, "Artist": series, "Album Artist": series,
                "Album": "%s, Season %d" % (series, season), "Genre": "Drama",
                "Kind": "MPEG-4 video file"})

        artist, title, w, h = MUSIC_VIDEO
        self.add("musicvideo", {
            "Size": 61000000, "Total Time": 241000, "Year": 2018,
            "Has Video": True, "HD": True, "Video Width": w, "Video Height": h,
            "Music Video": True,
            "Location": MUSIC_FOLDER + url_path("Music", artist,
                                                "Unknown Album",
                                                title + ".m4v"),
            "Name": title, "Artist": artist, "Genre": "Electronic",
            "Kind": "MPEG-4 video file"})

        for title, w, h in HOME_VIDEOS:
            self.add("homevideo", {
                "Size": 90000000 + w, "Total Time": 95000 + w,
                "Has Video": True, "Video Width": w, "Video Height": h,
                "Location": MUSIC_FOLDER + url_path("Home Videos",
                                                    title + ".mp4"),
                "Name": title, "Kind": "MPEG-4 video file"})

        for sub, artist, video, titles in PODCASTS:
            for i, title in enumerate(titles):
                ext = ".m4v" if video else ".mp3"
                d = {"Size": 30000000 + i, "Total Time": 1800000 + i * 60000,
                     "Bit Rate": 0 if video else 128, "Podcast": True,
                     "Release Date": day(2021, 3, 1 + i),
                     "Location": MUSIC_FOLDER + url_path("Podcasts", sub,
                                                         title + ext),
                     "Name": title, "Artist": artist, "Album": sub,
                     "Genre": "Podcast",
                     "Kind": "MPEG-4 video file" if video
                     else "MPEG audio file"}
                if video:
                    d.update({"Has Video": True, "HD": False,
                              "Video Width": 640, "Video Height": 360})
                if i == len(titles) - 1:
                    d["Unplayed"] = True
                self.add("podcast", d)
        # An episode whose feed gave no album: it belongs to no subscription.
        self.add("podcast", {
            "Size": 12000000, "Total Time": 900000, "Bit Rate": 96,
            "Podcast": True, "Release Date": day(2021, 4, 2),
            "Location": MUSIC_FOLDER + url_path("Podcasts", "Unknown",
                                                "Special Broadcast.mp3"),
            "Name": "Special Broadcast", "Artist": "Leo Brandt",
            "Genre": "Podcast", "Kind": "MPEG audio file"})

        self.add("audiobook", {
            "Size": 150000000, "Total Time": 31000000, "Bit Rate": 64,
            "Location": MUSIC_FOLDER + url_path("Audiobooks", "Greta Novak",
                                                "The Hollow Orchard.m4b"),
            "Name": "The Hollow Orchard", "Artist": "Greta Novak",
            "Album": "The Hollow Orchard", "Genre": "Audiobook",
            "Kind": "AAC audio file"})
        # Refused by the plug-in: its location ends in ".aa".
        self.add("audiobook", {
            "Size": 98000000, "Total Time": 24000000, "Bit Rate": 32,
            "Location": MUSIC_FOLDER + url_path("Audiobooks", "Anton Reyes",
                                                "Distant Stations.aa"),
            "Name": "Distant Stations", "Artist": "Anton Reyes",
            "Album": "Distant Stations", "Genre": "Audiobook",
            "Kind": "Spoken word audio file"})
        # Refused by the plug-in: not a file location.
        self.add("stream", {
            "Bit Rate": 128, "Track Type": "URL",
            "Location": "http://stream3.example.net:8000/live",
            "Name": "Comet Radio", "Genre": "Internet Radio",
            "Kind": "Internet audio stream"})
        self.add("lecture", {
            "Size": 52000000, "Total Time": 3300000, "Bit Rate": 128,
            "Location": MUSIC_FOLDER + url_path(
                "Melvano U", "Intro to Acoustics", "Lecture 1 - Waves.mp3"),
            "Name": "Lecture 1 - Waves", "Artist": "Prof. Clara Eklund",
            "Album": "Intro to Acoustics", "Genre": "Melvano U",
            "Kind": "MPEG audio file"})

# ---------------------------------------------------------------------------
# Playlists
# ---------------------------------------------------------------------------


def smart_blobs(seed):
    """Opaque rule data: the plug-in only checks that the keys are present."""
    info = bytes([1, 1, 0, 1 + seed % 3]) + bytes(12)
    crit = b"SCRT\x00\x01\x00\x01" + bytes(8) + (1).to_bytes(4, "big") + \
        bytes(4) + bytes([0, 0, 0, 0x39 + seed]) + bytes(28)
    return info, crit


def playlists(lib):
    t = {d["Name"]: d["Track ID"] for d in lib.tracks}
    cat = lib.by_cat
    every = [d["Track ID"] for d in lib.tracks]
    videos = cat["movie"] + cat["tv"] + cat["musicvideo"] + cat["homevideo"]
    purchased = [d["Track ID"] for d in lib.tracks if d.get("Purchased")]
    out = []
    plid = [7000]

    def new(name, items, **keys):
        plid[0] += 3
        d = {"Name": name, "Description": ""}
        d.update({k: v for k, v in keys.items() if k != "parent"})
        d["Playlist ID"] = plid[0]
        d["Playlist Persistent ID"] = pid("playlist", name)
        if keys.get("parent"):
            d["Parent Persistent ID"] = keys["parent"]["Playlist Persistent ID"]
        d["Playlist Items"] = [{"Track ID": i} for i in items]
        # Keys the player writes in its own order; kind markers follow the IDs.
        first = ["Name", "Description", "Master", "Playlist ID",
                 "Playlist Persistent ID", "Parent Persistent ID",
                 "Distinguished Kind"]
        ordered = {k: d[k] for k in first if k in d}
        ordered.update({k: v for k, v in d.items()
                        if k not in ordered and k != "Playlist Items"})
        ordered["Playlist Items"] = d["Playlist Items"]
        out.append(ordered)
        return ordered

    new("Library", every, Master=True, **{"All Items": True})
    new("Music", cat["music"], **{"Distinguished Kind": 4, "Music": True,
                                  "All Items": True})
    new("Movies", cat["movie"], **{"Distinguished Kind": 2, "Movies": True,
                                   "All Items": True})
    new("TV Shows", cat["tv"], **{"Distinguished Kind": 3, "TV Shows": True,
                                  "All Items": True})
    new("Podcasts", cat["podcast"], **{"Distinguished Kind": 10,
                                       "Podcasts": True, "All Items": True})
    new("Audiobooks", cat["audiobook"], **{"Distinguished Kind": 5,
                                           "Audiobooks": True,
                                           "All Items": True})
    new("Purchased Music", purchased, **{"Distinguished Kind": 19,
                                         "Purchased Music": True,
                                         "All Items": True})
    new("Videos", cat["homevideo"] + cat["musicvideo"],
        **{"Distinguished Kind": 47, "Videos": True, "All Items": True})
    new("Festrel", [t["Sunburn"], t["Neon Rain"], t["Low Tide"],
                    t["Late Train"], t["Iron Bridges"]],
        **{"Distinguished Kind": 22, "Festrel": True, "All Items": True})
    info, crit = smart_blobs(0)
    # The Quillo playlist is hidden, as the player writes it when the
    # feature is switched off.
    new("Quillo", [t["Paper Boats"], t["Letters Home"], t["Blue Avenue"]],
        **{"Distinguished Kind": 26, "Visible": False, "All Items": True,
           "Smart Info": info, "Smart Criteria": crit})
    new("Melvano U", cat["lecture"], **{"Distinguished Kind": 31,
                                        "MelvanoU": True, "All Items": True})
    new("Zumo Games", [], **{"Distinguished Kind": 13, "Zumo Games": True,
                             "All Items": True})

    # User playlists, in sidebar order: a folder before what it holds.
    info, crit = smart_blobs(1)
    new("Recently Added", every[-12:], **{"All Items": True,
                                          "Smart Info": info,
                                          "Smart Criteria": crit})
    info, crit = smart_blobs(2)
    new("Top Rated", [d["Track ID"] for d in lib.tracks
                      if d.get("Rating", 0) >= 80],
        **{"All Items": True, "Smart Info": info, "Smart Criteria": crit})
    new("Quillo: Northern Lights",
        [t["Northern Lights"], t["Snow on the Stairs"], t["Golden Hour"],
         t["Circuit Heart"]], **{"Quillo Track ID": t["Northern Lights"],
                                 "All Items": True})

    beach = [t["Sunburn"], t["Beach Radio"], t["Tidal"], t["Low Tide"]]
    road = [t["Run the River"], t["Howling Season"], t["Satellites"]]
    hits = [t["Wild Summer"], t["Golden Hour"], t["Sunburn"]]
    mixtapes = new("Mixtapes", [], Folder=True, **{"All Items": True})
    summer = new("Summer", [], Folder=True, parent=mixtapes,
                 **{"All Items": True})
    new("Beach Day", beach, parent=summer, **{"All Items": True})
    info, crit = smart_blobs(3)
    new("Summer Hits", hits, parent=summer, **{"All Items": True,
                                               "Smart Info": info,
                                               "Smart Criteria": crit})
    new("Road Trip", road, parent=mixtapes, **{"All Items": True})
    summer["Playlist Items"] = [{"Track ID": i} for i in
                                dict.fromkeys(beach + hits)]
    mixtapes["Playlist Items"] = [{"Track ID": i} for i in
                                  dict.fromkeys(beach + hits + road)]

    film = cat["movie"][:2] + cat["tv"][:1]
    watch = new("Watch Later", film, Folder=True, **{"All Items": True})
    new("Film Night", film, parent=watch, **{"All Items": True})

    new("Favourites", [t["Lanterns"], t["Café Noir"], t["Goodnight, Oslo"],
                       t["Neon Rain (Video)"], t["Last Call"]],
        **{"All Items": True})
    # Repeats keep their place; refused and unknown tracks drop out.
    new("Odds & Ends", [t["Paper Boats"], t["Distant Stations"],
                        t["Comet Radio"], t["Paper Boats"], 999999,
                        t["Snow on the Stairs"]], **{"All Items": True})
    new("Empty Playlist", [], **{"All Items": True})
    return out

# ---------------------------------------------------------------------------
# XML property list writer (the player's layout: tabs, numeric entities)
# ---------------------------------------------------------------------------


def esc(s):
    return s.replace("&", "&#38;").replace("<", "&#60;").replace(">", "&#62;")


def value(v, ind, out):
    tab = "\t" * ind
    if isinstance(v, bool):
        out.append("<true/>" if v else "<false/>")
    elif isinstance(v, int):
        out.append("<integer>%d</integer>" % v)
    elif isinstance(v, str):
        out.append("<string>%s</string>" % esc(v))
    elif isinstance(v, datetime):
        out.append("<date>%s</date>" % v.strftime("%Y-%m-%dT%H:%M:%SZ"))
    elif isinstance(v, bytes):
        text = base64.b64encode(v).decode("ascii")
        out.append("\n%s<data>\n" % tab)
        for i in range(0, len(text), 60):
            out.append("%s%s\n" % (tab, text[i:i + 60]))
        out.append("%s</data>" % tab)
    elif isinstance(v, dict):
        out.append("\n%s<dict>\n" % tab)
        for k, x in v.items():
            out.append("%s\t<key>%s</key>" % (tab, esc(k)))
            value(x, ind + 1, out)
            out.append("\n")
        out.append("%s</dict>" % tab)
    elif isinstance(v, list):
        if not v:
            out.append("\n%s<array/>" % tab)
            return
        out.append("\n%s<array>\n" % tab)
        for x in v:
            out.append("%s\t" % tab)
            value(x, ind + 1, out)
            out.append("\n")
        out.append("%s</array>" % tab)
    else:
        raise TypeError(type(v))


def document(lib):
    root = {
        "Major Version": 1, "Minor Version": 1,
        "Application Version": "12.9.5.5",
        "Date": LIBRARY_DATE, "Features": 5, "Show Content Ratings": True,
        "Music Folder": MUSIC_FOLDER,
        "Library Persistent ID": pid("library", USER),
        "Tracks": {str(d["Track ID"]): d for d in lib.tracks},
        "Playlists": playlists(lib),
    }
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n'
           '<!DOCTYPE plist PUBLIC "-//OV//DTD PLIST 1.0//EN" '
           '"http://www.ovbrowse.example/DTDs/PropertyList-1.0.dtd">\n'
           '<plist version="1.0">']
    value(root, 0, out)
    out.append("\n</plist>\n")
    # Nested containers open on their own line; drop the blank lead-ins.
    lines = "".join(out).split("\n")
    return "\n".join(l for l in lines if l.strip()) + "\n"


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    path = argv[1] if len(argv) > 1 else os.path.join(here, "Library.xml")
    lib = Lib()
    lib.build()
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(document(lib))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
