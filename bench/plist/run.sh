#!/usr/bin/env bash
# Reads generated libraries of 10,000, 100,000 and 200,000 tracks with our reader (the
# XML file, and the same library as a binary list), the floor (read + count '<'),
# libplist and Python's plistlib, one process at a time, and
# prints median time of 3, MB/s and peak memory against the file's size.
#   bench/plist/run.sh [BENCH_BINARY]
#   bench/plist/run.sh --ratios BIN_DIR LIBRARY.xml... [--before DIR] [--rounds N] [--pin CPUS]
#       the ratio table: the read, ovplist json and ovbrowse tree --json against the
#       streaming floor, in alternating rounds, optionally beside another build (ratios.py)
# Env: MAKE_LIBRARY (default ../shared/tools/make-library from the repo root),
#      BENCH_DIR (where libraries are written; default a temp folder),
#      TRACKS ("10000 100000 200000"), RUNS (3), PLISTLIB_RUNS (RUNS), SKIP_PLISTLIB=1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --ratios ]; then shift; exec python3 "$here/ratios.py" "$@"; fi
root=$(cd "$here/../.." && pwd)
bench=${1:-}
if [ -z "$bench" ]; then
  for c in "$root/build/bin/plist_bench" "$root/build-release/bin/plist_bench"; do [ -x "$c" ] && bench=$c && break; done
fi
[ -x "${bench:-}" ] || { echo "run.sh: plist_bench not found; pass its path" >&2; exit 2; }
make_library=${MAKE_LIBRARY:-$root/../shared/tools/make-library}
[ -e "$make_library" ] || { echo "run.sh: make-library not found at $make_library (set MAKE_LIBRARY)" >&2; exit 2; }
tracks=${TRACKS:-"10000 100000 200000"}
runs=${RUNS:-3}
plistlib_runs=${PLISTLIB_RUNS:-$runs}
dir=${BENCH_DIR:-}
if [ -z "$dir" ]; then dir=$(mktemp -d); trap 'rm -rf "$dir"' EXIT; fi
mkdir -p "$dir"

ovplist=$(dirname "$bench")/ovplist
have_libplist=0
"$bench" --measure=libplist /dev/null 2>&1 | grep -q 'unknown or unavailable' || have_libplist=1

plistlib_measure() {
  python3 - "$1" <<'PY'
import plistlib, resource, sys, time
t = time.perf_counter()
with open(sys.argv[1], "rb") as f:
    plistlib.load(f)
print("%.4f %d" % (time.perf_counter() - t, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024))
PY
}

# median of the times, largest peak
summarise() {
  python3 -c '
import sys, statistics
rows = [l.split() for l in sys.stdin if l.strip()]
t = statistics.median(float(r[0]) for r in rows)
m = max(int(r[1]) for r in rows)
print("%.4f %d" % (t, m))'
}

printf "%-8s %-9s %9s %9s %10s %10s %8s\n" tracks reader seconds MB/s peak_MB file_MB peak/file
for n in $tracks; do
  f="$dir/library-$n.xml"
  [ -s "$f" ] || python3 "$make_library" --tracks "$n" --seed 7 --out "$f"
  size=$(stat -L -c %s "$f")
  cat "$f" >/dev/null  # warm the page cache
  readers="floor stream ours"
  # The same library as a binary list, read by ours: its row's sizes are the binary file's.
  bin="$dir/library-$n.bplist"
  if [ -x "$ovplist" ]; then
    [ -s "$bin" ] || "$ovplist" convert "$f" -o "$bin" --format binary
    readers="$readers binary"
  fi
  [ "$have_libplist" = 1 ] && readers="$readers libplist"
  [ "${SKIP_PLISTLIB:-0}" = 1 ] || readers="$readers plistlib"
  for r in $readers; do
    out=""
    count=$runs
    [ "$r" = plistlib ] && count=$plistlib_runs
    file=$f mode=$r bytes=$size
    [ "$r" = binary ] && file=$bin mode=ours bytes=$(stat -L -c %s "$bin")
    for _ in $(seq "$count"); do
      if [ "$r" = plistlib ]; then out+="$(plistlib_measure "$file")"$'\n'
      else out+="$("$bench" --measure="$mode" "$file")"$'\n'; fi
    done
    read -r secs peak <<<"$(printf "%s" "$out" | summarise)"
    python3 -c "
n, r, s, p, z = '$n', '$r', $secs, $peak, $bytes
print('%-8s %-9s %9.3f %9.1f %10.1f %10.1f %8.2f' % (n, r, s, z / s / 1e6, p / 1e6, z / 1e6, p / z))"
  done
done
[ "$have_libplist" = 1 ] || echo "(libplist not found at build time: its rows are skipped)"
