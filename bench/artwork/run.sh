#!/usr/bin/env bash
#===- bench/artwork/run.sh - artwork of a 100,000-track library, and a cached thumbnail ---===#
# Writes a library with make-library whose tracks name a few hundred real small MP3s
# (made by ffmpeg, each with a cover), then times with artwork_bench, one process: the
# floor (the library read in 1 MiB pieces, counting '<'), a new context's first request
# (the index included) and the memory it adds, later requests, and a cached thumbnail of
# a tiny video; prints the figures against the goals.
#   bench/artwork/run.sh [BUILD_DIR]      (default: build, then build-release)
# Env: MAKE_LIBRARY, BENCH_DIR (keeps the library and songs between runs), TRACKS (100000),
#      SONGS (300), REPETITIONS (9; the runs of the four measures are interleaved).
set -euo pipefail
me=run.sh
source "$(dirname "$0")/../load/locate.sh"
bench=$build/bin/artwork_bench
[ -x "$bench" ] || { echo "$me: $bench not built (Google Benchmark missing?)" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "$me: ffmpeg is missing" >&2; exit 2; }
tracks=${TRACKS:-100000}
songs=${SONGS:-300}
repetitions=${REPETITIONS:-9}

# The songs: three made by ffmpeg (their covers differ), copied to $songs paths.
if [ ! -e "$dir/songs/.done-$songs" ]; then
  rm -rf "$dir/songs"; mkdir -p "$dir/songs"
  for i in 0 1 2; do
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=300x300:rate=1" -frames:v 1 -vf "hue=h=$((i * 120))" "$dir/cover$i.jpg"
    ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=$((220 + i * 110)):duration=1" -i "$dir/cover$i.jpg" \
      -map 0:a -map 1 -c:a libmp3lame -b:a 64k -c:v copy -id3v2_version 3 -metadata:s:v:0 "comment=Cover (front)" \
      "$dir/base$i.mp3"
  done
  for ((n = 0; n < songs; n++)); do
    mkdir -p "$dir/songs/album$((n / 10))"
    cp "$dir/base$((n % 3)).mp3" "$dir/songs/album$((n / 10))/song$((n % 10)).mp3"
  done
  touch "$dir/songs/.done-$songs"
fi

# The library: make-library's, its locations pointed at the songs in turn.
library=$dir/library-$tracks.xml
ids=$dir/ids-$tracks.txt
if [ ! -e "$library" ]; then
  "$make_library" --tracks "$tracks" --out "$dir/made-$tracks.xml"
  python3 - "$dir/made-$tracks.xml" "$library" "$ids" "$dir/songs" "$songs" <<'PY'
import random, re, sys, urllib.parse
src, dst, ids_out, songs, count = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
location = re.compile(rb"(<key>Location</key><string>)[^<]*(</string>)")
pid = re.compile(rb"<key>Persistent ID</key><string>([0-9A-Fa-f]+)</string>")
n = 0
ids = []
def song(_match):
    global n
    i = n % count
    n += 1
    url = "file://" + urllib.parse.quote("%s/album%d/song%d.mp3" % (songs, i // 10, i % 10))
    return _match.group(1) + url.encode() + _match.group(2)
with open(src, "rb") as f, open(dst, "wb") as out:
    in_tracks = True
    for line in f:
        if in_tracks and line.strip() == b"<key>Playlists</key>":
            in_tracks = False
        if in_tracks:
            line = location.sub(song, line)
            m = pid.search(line)
            if m:
                ids.append(m.group(1).decode())
        out.write(line)
random.seed(1)
with open(ids_out, "w") as f:
    f.write("\n".join(random.sample(ids, min(1000, len(ids)))) + "\n")
PY
  rm -f "$dir/made-$tracks.xml"
fi

# The video and a private thumbnail cache.
video=$dir/clip.mp4
[ -e "$video" ] || ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=duration=1:size=320x240:rate=10" -c:v mpeg4 "$video"
export XDG_CACHE_HOME=$dir/cache

echo "library: $library ($(du -h "$library" | cut -f1), $tracks tracks naming $songs songs)"
out=$dir/results.json
"$bench" --library="$library" --ids="$ids" --video="$video" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
def pick(name, aggregate):
    for r in runs:
        if r["run_name"].split("/")[0] == name and r.get("aggregate_name") == aggregate:
            return r
    raise SystemExit("run.sh: no %s %s in the results" % (aggregate, name))
def ms(name, aggregate="median"):
    r = pick(name, aggregate)
    return float(r["real_time"]) * {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[r["time_unit"]]
floor, first = ms("Floor"), ms("FirstRequest")
growth = float(pick("FirstRequest", "max")["rss_growth_MB"])
later, thumb = ms("LaterRequest"), ms("CachedThumbnail")
print("%-44s %10s" % ("measure", "median"))
print("%-44s %8.1f ms" % ("floor (1 MiB pieces, count '<')", floor))
print("%-44s %8.1f ms  (%.2f x floor; goal <= 1.5)" % ("first request of a new context", first, first / floor))
print("%-44s %8.1f MB  (goal <= 50)" % ("memory added by it (largest of the runs)", growth))
print("%-44s %8.3f ms  (goal <= 2)" % ("later request", later))
print("%-44s %8.3f ms  (goal <= 5)" % ("cached thumbnail", thumb))
ok = first <= 1.5 * floor and growth <= 50 and later <= 2 and thumb <= 5
print("goals:", "met" if ok else "NOT met")
sys.exit(0 if ok else 1)
PY
