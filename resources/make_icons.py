#!/usr/bin/env python3
#===- make_icons.py - draws the plug-in bundle's icon images ---*- Python -*-===#
"""Draw the bundle's icons and write them as 32x32 RGBA PNG files, and at 64x64
as NAME@2x.png beside each for high-density screens.

The drawing descriptions below are the source of the artwork; the PNG files
are build products. Each kind of group has one picture, drawn in up to three
styles: "classic" (gradient, gloss, outline, shadow) for the names the oldest
libraries ask for, "soft" (gentle gradient and outline) for the middle names
and "flat" (one colour) for the "_10" names.

Usage:
  make_icons.py OUTDIR     write NAME.png and NAME@2x.png for every name into OUTDIR
  make_icons.py --list     print the names, one a line
  make_icons.py --app-icon NAME SHARE
                           write the app icon, drawn at each size of APP_ICON_SIZES, as
                           SHARE/icons/hicolor/NxN/apps/NAME.png for the desktop's theme
  make_icons.py --app-icon-sizes
                           print those sizes, one a line

Standard library only, so that the build needs nothing but Python 3.
"""

import math
import os
import struct
import sys
import zlib

UNITS = 32         # drawings use a 32-unit space, y down
SIZE = UNITS       # output pixels of the image being drawn (main sets it per scale)
SCALES = ((1, ""), (2, "@2x"))
SUBROWS = 8        # vertical samples per pixel; horizontal coverage is exact

# ---------------------------------------------------------------------------
# Geometry: every shape is a list of polygons filled with the nonzero rule.
# Primitives return positively oriented polygons so that shapes unite;
# a hole is a reversed polygon.
# ---------------------------------------------------------------------------


def _area(poly):
    a = 0.0
    for i in range(len(poly)):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % len(poly)]
        a += x0 * y1 - x1 * y0
    return a / 2.0


def _pos(poly):
    return poly if _area(poly) >= 0 else poly[::-1]


def hole(shape):
    return [p[::-1] for p in shape]


def poly(*pts):
    return [_pos(list(pts))]


def rect(x0, y0, x1, y1):
    return poly((x0, y0), (x1, y0), (x1, y1), (x0, y1))


def _arc_pts(cx, cy, rx, ry, a0, a1, rot=0.0, steps=None):
    if steps is None:
        steps = max(4, int(abs(a1 - a0) / (2 * math.pi) * 64))
    cr, sr = math.cos(rot), math.sin(rot)
    out = []
    for i in range(steps + 1):
        a = a0 + (a1 - a0) * i / steps
        x, y = rx * math.cos(a), ry * math.sin(a)
        out.append((cx + x * cr - y * sr, cy + x * sr + y * cr))
    return out


def ellipse(cx, cy, rx, ry, rot_deg=0.0):
    pts = _arc_pts(cx, cy, rx, ry, 0, 2 * math.pi, math.radians(rot_deg))
    return [_pos(pts[:-1])]


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def rrect(x0, y0, x1, y1, r):
    r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
    h = math.pi / 2
    pts = []
    pts += _arc_pts(x1 - r, y0 + r, r, r, -h, 0, steps=8)
    pts += _arc_pts(x1 - r, y1 - r, r, r, 0, h, steps=8)
    pts += _arc_pts(x0 + r, y1 - r, r, r, h, 2 * h, steps=8)
    pts += _arc_pts(x0 + r, y0 + r, r, r, 2 * h, 3 * h, steps=8)
    return [_pos(pts)]


def line(p0, p1, w, round_caps=True):
    (x0, y0), (x1, y1) = p0, p1
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / n * w / 2, dx / n * w / 2
    out = poly((x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
               (x1 - nx, y1 - ny), (x0 - nx, y0 - ny))
    if round_caps:
        out += circle(x0, y0, w / 2) + circle(x1, y1, w / 2)
    return out


def polyline(pts, w):
    out = []
    for a, b in zip(pts, pts[1:]):
        out += line(a, b, w)
    return out


def arc_band(cx, cy, r, w, a0_deg, a1_deg, round_caps=True):
    a0, a1 = math.radians(a0_deg), math.radians(a1_deg)
    outer = _arc_pts(cx, cy, r + w / 2, r + w / 2, a0, a1)
    inner = _arc_pts(cx, cy, r - w / 2, r - w / 2, a0, a1)
    out = [_pos(outer + inner[::-1])]
    if round_caps:
        for a in (a0, a1):
            out += circle(cx + r * math.cos(a), cy + r * math.sin(a), w / 2)
    return out


def cubic(p0, p1, p2, p3, steps=16):
    out = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        out.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] +
                    3 * u * t * t * p2[0] + t ** 3 * p3[0],
                    u ** 3 * p0[1] + 3 * u * u * t * p1[1] +
                    3 * u * t * t * p2[1] + t ** 3 * p3[1]))
    return out


def transform(shape, dx=0.0, dy=0.0, s=1.0, rot_deg=0.0, about=(16, 16)):
    c, n = math.cos(math.radians(rot_deg)), math.sin(math.radians(rot_deg))
    ax, ay = about
    out = []
    for p in shape:
        q = []
        for x, y in p:
            x, y = (x - ax) * s, (y - ay) * s
            q.append((ax + x * c - y * n + dx, ay + x * n + y * c + dy))
        out.append(q)
    return out

# ---------------------------------------------------------------------------
# Rasterising: a shape becomes a coverage mask, SIZE*SIZE floats in 0..1.
# ---------------------------------------------------------------------------


def mask(shape):
    k = SIZE / UNITS
    edges = []
    for p in shape:
        for i in range(len(p)):
            x0, y0 = p[i]
            x1, y1 = p[(i + 1) % len(p)]
            x0, y0, x1, y1 = x0 * k, y0 * k, x1 * k, y1 * k
            if y0 == y1:
                continue
            d = 1
            if y0 > y1:
                x0, y0, x1, y1, d = x1, y1, x0, y0, -1
            edges.append((y0, y1, x0, (x1 - x0) / (y1 - y0), d))
    edges.sort()
    m = [0.0] * (SIZE * SIZE)
    w = 1.0 / SUBROWS
    nxt, active = 0, []
    for i in range(SIZE * SUBROWS):
        y = (i + 0.5) / SUBROWS
        while nxt < len(edges) and edges[nxt][0] <= y:
            active.append(edges[nxt])
            nxt += 1
        active = [e for e in active if e[1] > y]
        if not active:
            continue
        xs = sorted((e[2] + (y - e[0]) * e[3], e[4])
                    for e in active if e[0] <= y)
        base = (i // SUBROWS) * SIZE
        wind = 0
        for k, (x, d) in enumerate(xs):
            was = wind
            wind += d
            if was == 0 or wind != 0 or k == 0:
                if was == 0 and wind != 0:
                    start = x
                continue
            a, b = max(0.0, start), min(float(SIZE), x)
            if b <= a:
                continue
            ia, ib = int(a), int(b)
            if ia == ib:
                m[base + ia] += (b - a) * w
                continue
            m[base + ia] += (ia + 1 - a) * w
            for j in range(ia + 1, ib):
                m[base + j] += w
            if ib < SIZE:
                m[base + ib] += (b - ib) * w
    return [min(1.0, v) for v in m]


def as_mask(shape_or_mask):
    """Layers may carry a shape or an already clipped mask."""
    if shape_or_mask and isinstance(shape_or_mask[0], float):
        return shape_or_mask
    return mask(shape_or_mask)


def m_union(*ms):
    out = ms[0]
    for b in ms[1:]:
        out = [x + y - x * y for x, y in zip(out, b)]
    return out


def m_and(a, b):
    return [x * y for x, y in zip(a, b)]


def m_shift(a, dx, dy):
    out = [0.0] * (SIZE * SIZE)
    for y in range(SIZE):
        sy = y - dy
        if 0 <= sy < SIZE:
            for x in range(SIZE):
                sx = x - dx
                if 0 <= sx < SIZE:
                    out[y * SIZE + x] = a[sy * SIZE + sx]
    return out


def m_grow(a):
    """One pixel of dilation; diagonals count less so corners stay round."""
    out = list(a)
    for dx, dy, k in ((1, 0, 1), (-1, 0, 1), (0, 1, 1), (0, -1, 1),
                      (1, 1, .6), (-1, 1, .6), (1, -1, .6), (-1, -1, .6)):
        s = m_shift(a, dx, dy)
        out = [max(o, v * k) for o, v in zip(out, s)]
    return out


def m_blur(a):
    out = [0.0] * (SIZE * SIZE)
    for y in range(SIZE):
        for x in range(SIZE):
            t, n = 0.0, 0
            for yy in range(max(0, y - 1), min(SIZE, y + 2)):
                for xx in range(max(0, x - 1), min(SIZE, x + 2)):
                    t += a[yy * SIZE + xx]
                    n += 1
            out[y * SIZE + x] = t / 9.0 if n else 0.0
    return out


def m_yspan(a):
    rows = [y for y in range(SIZE) if any(a[y * SIZE:(y + 1) * SIZE])]
    return (rows[0], rows[-1] + 1) if rows else (0, SIZE)

# ---------------------------------------------------------------------------
# Colour and compositing (premultiplied floats).
# ---------------------------------------------------------------------------


def rgb(hexstr, a=1.0):
    v = int(hexstr.lstrip("#"), 16)
    return ((v >> 16 & 255) / 255, (v >> 8 & 255) / 255, (v & 255) / 255, a)


def mix(c, d, t):
    return tuple(c[i] + (d[i] - c[i]) * t for i in range(4))


def lighten(c, t):
    return mix(c, (1, 1, 1, c[3]), t)


def darken(c, t):
    return mix(c, (0, 0, 0, c[3]), t)


WHITE = (1.0, 1.0, 1.0, 1.0)


class Canvas:
    def __init__(self):
        self.px = [(0.0, 0.0, 0.0, 0.0)] * (SIZE * SIZE)

    def paint(self, m, colour, colour_bottom=None, span=None):
        """Fill mask m with a colour, or a vertical gradient over span."""
        y0, y1 = span or (0, SIZE)
        for i, cov in enumerate(m):
            if cov <= 0.0:
                continue
            c = colour
            if colour_bottom is not None:
                t = ((i // SIZE) + 0.5 - y0) / max(1e-6, y1 - y0)
                c = mix(colour, colour_bottom, min(1.0, max(0.0, t)))
            a = c[3] * cov
            r, g, b, da = self.px[i]
            k = 1.0 - a
            self.px[i] = (c[0] * a + r * k, c[1] * a + g * k,
                          c[2] * a + b * k, a + da * k)

    def png(self):
        raw = bytearray()
        for y in range(SIZE):
            raw.append(0)
            for x in range(SIZE):
                r, g, b, a = self.px[y * SIZE + x]
                if a > 0.0:
                    r, g, b = r / a, g / a, b / a
                raw += bytes(max(0, min(255, int(v * 255 + 0.5)))
                             for v in (r, g, b, a))

        def chunk(tag, data):
            return (struct.pack(">I", len(data)) + tag + data +
                    struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))
        return (b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6,
                                           0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))

# ---------------------------------------------------------------------------
# Styles. A picture is a list of layers: ("body", shape, colour) takes the
# style's treatment, ("detail", shape, colour) is painted plainly on top of
# what came before. A layer's shape may also be a mask (for clipped details).
# ---------------------------------------------------------------------------


def render(layers, style):
    cv = Canvas()
    masks = [(kind, as_mask(shape), colour) for kind, shape, colour in layers]
    bodies = [m for kind, m, _ in masks if kind == "body"]
    if style == "classic" and bodies:
        # A soft shadow under the whole picture lifts it off the sidebar.
        shadow = m_blur(m_shift(m_union(*bodies), 0, 1))
        cv.paint(shadow, (0, 0, 0, 0.35))
    for kind, m, colour in masks:
        if kind == "detail":
            cv.paint(m, colour)
            continue
        span = m_yspan(m)
        if style == "flat":
            cv.paint(m, colour)
        elif style == "soft":
            cv.paint(m_grow(m), darken(colour, 0.35))
            cv.paint(m, lighten(colour, 0.35), colour, span)
        else:
            cv.paint(m_grow(m), darken(colour, 0.55))
            cv.paint(m, lighten(colour, 0.55), darken(colour, 0.2), span)
            y0, y1 = span
            top = mask(ellipse(16, y0 - (y1 - y0) * 0.15, 22,
                               (y1 - y0) * 0.62))
            cv.paint(m_and(m, top), (1, 1, 1, 0.55), (1, 1, 1, 0.08),
                     (y0, y0 + (y1 - y0) * 0.5))
    return cv

# ---------------------------------------------------------------------------
# Pictures, one per kind.
# ---------------------------------------------------------------------------


def note_shape(dx=0.0, dy=0.0, s=1.0):
    head = ellipse(12, 23.5, 5.0, 3.8, -22)
    stem = rect(15.6, 4, 17.9, 23)
    flag = [_pos(cubic((17.9, 4), (19.5, 8.5), (26, 9), (24, 18)) +
                 cubic((24, 18), (23.8, 13.5), (20, 12.5), (17.9, 11)))]
    return transform(head + stem + flag, dx, dy, s)


def sheet_with_lines(colour, accent):
    return [("body", rrect(5, 3, 27, 29, 3), colour),
            ("detail", rect(9, 8, 23, 10.2), WHITE),
            ("detail", rect(9, 13, 16.5, 15.2), WHITE),
            ("detail", rect(9, 18, 14.5, 20.2), WHITE)] + accent


def pic_playlist():
    note = transform(note_shape(), 6.5, 5, 0.62, about=(16, 16))
    return sheet_with_lines(rgb("#3b7dd8"), [("detail", note, WHITE)])


def pic_smart():
    pts = []
    teeth = 8
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        for da, r in ((-0.30, 10.2), (-0.17, 13.8), (0.17, 13.8),
                      (0.30, 10.2)):
            pts.append((16 + r * math.cos(a + da), 16 + r * math.sin(a + da)))
        for k in range(1, 4):
            b = a + 0.30 + (2 * math.pi / teeth - 0.60) * k / 4
            pts.append((16 + 10.2 * math.cos(b), 16 + 10.2 * math.sin(b)))
    return [("body", [_pos(pts)], rgb("#7e57c2")),
            ("detail", circle(16, 16, 4.6), WHITE)]


def pic_purchased():
    c = rgb("#27ae60")
    bag = poly((6.5, 11), (25.5, 11), (27.5, 29), (4.5, 29))
    handle = arc_band(16, 12, 5.6, 2.4, 180, 360)
    return [("body", handle + bag, c),
            ("detail", circle(11, 15, 1.3) + circle(21, 15, 1.3), WHITE)]


def pic_festrel():
    c = rgb("#e8572a")
    balloon = ellipse(16, 12.5, 9.2, 10.5) + poly((13.8, 24), (18.2, 24),
                                                   (16, 21.5))
    string = polyline([(16, 24), (14.2, 26.8), (17.6, 29.8)], 1.3)
    return [("body", string, darken(c, 0.25)),
            ("body", balloon, c),
            ("detail", ellipse(12.3, 8.8, 1.8, 3.2, 30), (1, 1, 1, 0.85))]


def pic_podcasts():
    c = rgb("#c13b9a")
    dot = circle(16, 13, 3.4)
    waves = (arc_band(16, 13, 7.5, 2.4, -48, 48) +
             arc_band(16, 13, 7.5, 2.4, 132, 228) +
             arc_band(16, 13, 12.2, 2.4, -45, 45) +
             arc_band(16, 13, 12.2, 2.4, 135, 225))
    stem = poly((14.6, 15), (17.4, 15), (19.2, 29), (12.8, 29))
    return [("body", dot + waves + stem, c)]


def pic_videos():
    holes = []
    for y in (7, 11.5, 16, 20.5, 25):
        holes += rrect(5.6, y - 1.1, 8, y + 1.1, 0.5)
        holes += rrect(24, y - 1.1, 26.4, y + 1.1, 0.5)
    return [("body", rrect(3.5, 4, 28.5, 28, 2.5), rgb("#16a3a6")),
            ("detail", holes, WHITE),
            ("detail", poly((12.5, 10.5), (12.5, 21.5), (21.5, 16)), WHITE)]


def pic_folder():
    c = rgb("#e0a83a")
    back = rrect(3, 6, 13.5, 12, 2) + rrect(3, 8, 29, 27, 2)
    return [("body", back, darken(c, 0.18)),
            ("body", rrect(3, 11.5, 29, 27, 2), c)]


def pic_movies():
    c = rgb("#4a5d7a")
    board = rrect(4, 13, 28, 28.5, 2)
    bar = transform(rrect(4, 8, 28, 12.2, 1), rot_deg=-13, about=(4.5, 12.2))
    stripes = []
    for x in range(0, 32, 6):
        stripes += poly((x, 0), (x + 3, 0), (x - 3, 32), (x - 6, 32))
    band = rect(4, 13, 28, 17.2)
    bm = mask(bar)
    sm = mask(stripes)
    return [("body", board, c), ("body", bar, c),
            ("detail", m_and(sm, bm), WHITE),
            ("detail", m_and(sm, mask(band)), WHITE),
            ("detail", rect(4, 17.2, 28, 18.4), darken(c, 0.4))]


def pic_tv():
    c = rgb("#3f51b5")
    antennas = line((16, 9), (10.5, 3), 1.6) + line((16, 9), (21.5, 3), 1.6)
    feet = rrect(8, 26, 11.5, 29.5, 1) + rrect(20.5, 26, 24, 29.5, 1)
    return [("body", antennas + feet, darken(c, 0.2)),
            ("body", rrect(3, 9, 29, 27.5, 3.2), c),
            ("detail", rrect(6.3, 12.2, 25.7, 24.3, 2), (1, 1, 1, 0.92))]


def pic_audiobooks():
    c = rgb("#e08a1e")
    book = poly((2.5, 8), (9, 6.8), (16, 9.5), (23, 6.8), (29.5, 8),
                (29.5, 26), (23, 24.8), (16, 27.5), (9, 24.8), (2.5, 26))
    lines = []
    for y in (12.5, 16.5, 20.5):
        lines += line((6, y - 0.9), (12.8, y + 0.4), 1.6)
        lines += line((19.2, y + 0.4), (26, y - 0.9), 1.6)
    return [("body", book, c),
            ("detail", rect(15.3, 10.5, 16.7, 26.5), darken(c, 0.45)),
            ("detail", lines, WHITE)]


def pic_music():
    heads = ellipse(9.5, 24, 4.2, 3.2, -22) + ellipse(22.5, 21, 4.2, 3.2, -22)
    stems = rect(11.8, 7.8, 13.9, 23.5) + rect(24.8, 4.8, 26.9, 20.5)
    beam = poly((11.8, 7.8), (26.9, 4.8), (26.9, 9.6), (11.8, 12.6))
    return [("body", heads + stems + beam, rgb("#e03a5b"))]


def quill_shape():
    top = cubic((27, 3), (21, 4.5), (12.5, 9.5), (10, 22))
    bottom = cubic((10, 22), (21, 21), (28, 12), (27, 3))
    return [_pos(top + bottom[1:-1])] + line((10.8, 21.2), (5, 28.5), 1.7)


def pic_quillo():
    c = rgb("#0fa3c9")
    shaft = line((11.5, 20.5), (25, 5.5), 1.2)
    return [("body", quill_shape(), c), ("detail", shaft, WHITE)]


def pic_saved_quillo():
    q = transform(quill_shape(), 5.5, 4.5, 0.62, about=(16, 16))
    return sheet_with_lines(rgb("#0fa3c9"), [("detail", q, WHITE)])


def pic_melvano_u():
    c = rgb("#8c2d3a")
    cap = rrect(8.5, 12, 23.5, 22.5, 3.5)
    board = poly((16, 4.5), (30, 11), (16, 17.5), (2, 11))
    tassel = polyline([(16, 11), (26, 13.2), (26, 21)], 1.3)
    return [("body", cap, darken(c, 0.15)),
            ("body", board, c),
            ("body", tassel + rrect(24.6, 20, 27.4, 25.5, 1), rgb("#e0b030")),
            ("detail", circle(16, 11, 1.3), rgb("#e0b030"))]


def pic_song():
    return [("body", note_shape(1, 0.5), rgb("#e0455e"))]


def pic_protected_song():
    gold = rgb("#d9a21e")
    shackle = arc_band(23.5, 20, 3.4, 1.9, 180, 360, round_caps=False)
    shackle += rect(19.15, 19.8, 21.05, 21) + rect(25.95, 19.8, 27.85, 21)
    return [("body", note_shape(-2.5, -1.5), rgb("#e0455e")),
            ("body", shackle, darken(gold, 0.25)),
            ("body", rrect(17.5, 20.5, 29.5, 29.5, 1.8), gold),
            ("detail", circle(23.5, 24, 1.3) + rect(23, 24, 24, 27),
             darken(gold, 0.6))]


def pic_app():
    grooves = []
    for r in (12, 10.2, 8.4):
        grooves += circle(16, 16, r + 0.35) + hole(circle(16, 16, r - 0.35))
    return [("body", circle(16, 16, 14), rgb("#2b2b33")),
            ("detail", grooves, (1, 1, 1, 0.16)),
            ("detail", circle(16, 16, 5.8), rgb("#e8455a")),
            ("detail", transform(note_shape(), 0, 0, 0.36), WHITE),
            ("detail", circle(16, 16, 1.0), rgb("#2b2b33"))]


# name -> (picture, style). The version table of the group icons decides
# which names exist; the style follows the era of the name.
ICONS = [
    ("MBMelvano7Playlist", pic_playlist, "classic"),
    ("playlist", pic_playlist, "soft"),
    ("playlist_10", pic_playlist, "flat"),
    ("MBMelvano7SmartPlaylist", pic_smart, "classic"),
    ("smartplaylist", pic_smart, "soft"),
    ("smartplaylist_10", pic_smart, "flat"),
    ("MBMelvano7PurchasedPlaylist", pic_purchased, "classic"),
    ("purchased", pic_purchased, "soft"),
    ("purchased_10", pic_purchased, "flat"),
    ("MBMelvano7Festrel", pic_festrel, "classic"),
    ("MBMelvano7PodcastsPlaylist", pic_podcasts, "classic"),
    ("podcasts", pic_podcasts, "soft"),
    ("podcasts_10", pic_podcasts, "flat"),
    ("MBMelvanoVideos", pic_videos, "classic"),
    ("movies", pic_videos, "soft"),
    ("MBMelvano7Folder", pic_folder, "classic"),
    ("Melvano9_Folder", pic_folder, "soft"),
    ("MBMelvanoMoviesPlaylist", pic_movies, "soft"),
    ("MBMelvanoMoviesPlaylist_10", pic_movies, "flat"),
    ("MBMelvanoTVShowsPlaylist", pic_tv, "soft"),
    ("MBMelvanoTVShowsPlaylist_10", pic_tv, "flat"),
    ("MBMelvanoAudiobooksPlaylist", pic_audiobooks, "classic"),
    ("audiobooks", pic_audiobooks, "soft"),
    ("audiobooks_10", pic_audiobooks, "flat"),
    ("MBMelvanoMusicPlaylist", pic_music, "soft"),
    ("MBMelvanoMusicPlaylist_10", pic_music, "flat"),
    ("MBQuilloPlaylist", pic_quillo, "soft"),
    ("MBQuilloPlaylist_10", pic_quillo, "flat"),
    ("quilloplaylist", pic_saved_quillo, "soft"),
    ("quilloplaylist_10", pic_saved_quillo, "flat"),
    ("MelvanoU", pic_melvano_u, "soft"),
    ("MelvanoU_10", pic_melvano_u, "flat"),
    ("MBMelvanoSong", pic_song, "soft"),
    ("MBMelvanoSong_10", pic_song, "flat"),
    ("MBMelvanoProtectedSong", pic_protected_song, "soft"),
    ("MBMelvanoProtectedSong_10", pic_protected_song, "flat"),
    ("MBMelvanoAppIcon", pic_app, "classic"),
]


def draw(name):
    for n, pic, style in ICONS:
        if n == name:
            return render(pic(), style)
    raise KeyError(name)


# The sizes the desktop's icon theme gets the app icon in.
APP_ICON_SIZES = (32, 64, 128, 256)


def write_png(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def write_app_icons(name, share):
    global SIZE
    for size in APP_ICON_SIZES:
        SIZE = size
        folder = os.path.join(share, "icons", "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, name + ".png"), draw("MBMelvanoAppIcon").png())
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--app-icon":
        return write_app_icons(argv[2], argv[3])
    if len(argv) == 2 and argv[1] == "--app-icon-sizes":
        for size in APP_ICON_SIZES:
            print(size)
        return 0
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        sys.stderr.write("usage: make_icons.py OUTDIR | --list | --app-icon NAME SHARE | --app-icon-sizes\n")
        return 2
    if argv[1] == "--list":
        for n, _, _ in ICONS:
            print(n)
        return 0
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    global SIZE
    for scale, suffix in SCALES:
        SIZE = UNITS * scale
        for n, _, _ in ICONS:
            write_png(os.path.join(out, n + suffix + ".png"), draw(n).png())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
