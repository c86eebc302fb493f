#!/usr/bin/env bash
#===- bench/load/run.sh - the whole load of ovbrowse against the floor and plistlib ---===#
# Writes libraries of 10,000, 100,000 and 200,000 tracks with make-library, then, in the
# same run and one process at a time: the floor (read whole + count '<'), the streaming
# floor (read in 1 MiB pieces into one buffer + count '<'), the property-list read alone,
# `ovbrowse tree --json` (median of RUNS each, alternating), plistlib's bare parse, the peak
# memory of ovbrowse (/usr/bin/time -v) and the second load of an unchanged file
# (load_bench); prints a table and the goals.
#   bench/load/run.sh [BUILD_DIR]          (default: build, then build-release)
# Env: MAKE_LIBRARY (default ../shared/tools/make-library from the repo root),
#      BENCH_DIR (where libraries are written; default a temp folder),
#      TRACKS ("10000 100000 200000"), RUNS (3), PLISTLIB_RUNS (3 below 100,000 tracks,
#      else 1), SKIP_PLISTLIB=1.
set -euo pipefail
me=run.sh
source "$(dirname "$0")/locate.sh"
ovbrowse=$build/bin/ovbrowse
load_bench=$build/bin/load_bench
[ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }
tracks=${TRACKS:-"10000 100000 200000"}
runs=${RUNS:-3}

now() { date +%s.%N; }
elapsed() { python3 -c 'import sys; print("%.4f" % (float(sys.argv[2]) - float(sys.argv[1])))' "$1" "$2"; }
median() { python3 -c 'import sys, statistics; print("%.4f" % statistics.median(float(x) for x in sys.argv[1:]))' "$@"; }

# The floor: plist_bench's when it was built, else load_bench's own.
floor() {
  if [ -x "$build/bin/plist_bench" ]; then "$build/bin/plist_bench" --measure=floor "$1" | cut -d' ' -f1
  else "$load_bench" --floor "$1" | cut -d' ' -f1; fi
}

# The streaming floor and the read alone: plist_bench's (nan when it was not built).
stream() {
  if [ -x "$build/bin/plist_bench" ]; then "$build/bin/plist_bench" --measure=stream "$1" | cut -d' ' -f1; else echo nan; fi
}
read_alone() {
  if [ -x "$build/bin/plist_bench" ]; then "$build/bin/plist_bench" --measure=ours "$1" | cut -d' ' -f1; else echo nan; fi
}

time_ovbrowse() {
  local t0 t1
  t0=$(now)
  "$ovbrowse" tree --json --library "$1" >/dev/null
  t1=$(now)
  elapsed "$t0" "$t1"
}

time_plistlib() {
  local t0 t1
  t0=$(now)
  python3 -c 'import plistlib,sys; plistlib.load(open(sys.argv[1],"rb"))' "$1"
  t1=$(now)
  elapsed "$t0" "$t1"
}

peak_kb() {
  /usr/bin/time -v "$ovbrowse" tree --json --library "$1" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'
}

second_load_us() {
  [ -x "$load_bench" ] || { echo "-"; return; }
  "$load_bench" --tracks="$1" --dir="$dir" --benchmark_filter='^SecondLoad/' --benchmark_format=csv 2>/dev/null |
    awk -F, '/SecondLoad/ {printf "%.0f", $3; exit}'
}

declare -A T_OV T_FLOOR T_STREAM T_READ T_PY PEAK SIZE
printf "%-8s %7s %9s %9s %9s %10s %11s %8s %9s %8s %9s %13s\n" \
  tracks MB floor_s stream_s read_s ovbrowse_s plistlib_s ratio peak_MB peak/file x_stream second_load_us
for n in $tracks; do
  f="$dir/library-$n.xml"
  [ -s "$f" ] || python3 "$make_library" --tracks "$n" --seed 7 --out "$f"
  size=$(stat -L -c %s "$f")
  cat "$f" >/dev/null  # warm the page cache
  SIZE[$n]=$size
  # Alternating, so that the machine's load falls on each alike.
  fl=() st=() rd=() ov=()
  for _ in $(seq "$runs"); do
    fl+=("$(floor "$f")"); st+=("$(stream "$f")"); rd+=("$(read_alone "$f")"); ov+=("$(time_ovbrowse "$f")")
  done
  T_FLOOR[$n]=$(median "${fl[@]}")
  T_STREAM[$n]=$(median "${st[@]}")
  T_READ[$n]=$(median "${rd[@]}")
  T_OV[$n]=$(median "${ov[@]}")
  py_runs=${PLISTLIB_RUNS:-$([ "$n" -lt 100000 ] && echo 3 || echo 1)}
  if [ "${SKIP_PLISTLIB:-0}" = 1 ]; then T_PY[$n]=nan
  else T_PY[$n]=$(median $(for _ in $(seq "$py_runs"); do time_plistlib "$f"; done)); fi
  PEAK[$n]=$(peak_kb "$f")
  second=$(second_load_us "$n")
  python3 - "$n" "$size" "${T_FLOOR[$n]}" "${T_STREAM[$n]}" "${T_READ[$n]}" "${T_OV[$n]}" "${T_PY[$n]}" "${PEAK[$n]}" "$second" <<'PY'
import sys
n, size, floor, stream, rd, ov, py, peak_kb, second = sys.argv[1:]
size, floor, stream, rd, ov, py, peak = int(size), float(floor), float(stream), float(rd), float(ov), float(py), int(peak_kb) * 1024
ratio = py / ov if py == py else float("nan")
print("%-8s %7.1f %9.4f %9.4f %9.4f %10.4f %11.4f %8.1f %9.1f %8.2f %9.2f %13s" % (
    n, size / 1e6, floor, stream, rd, ov, py, ratio, peak / 1e6, peak / size, ov / stream, second))
PY
done

if [ -n "${T_OV[100000]:-}" ]; then
  echo
  python3 - "${SIZE[100000]}" "${T_FLOOR[100000]}" "${T_STREAM[100000]}" "${T_READ[100000]}" "${T_OV[100000]}" \
    "${T_PY[100000]}" "${PEAK[100000]}" "${T_OV[200000]:-nan}" "${PEAK[200000]:-0}" "${SIZE[200000]:-0}" <<'PY'
import sys
size, floor, stream, rd, ov, py, peak_kb, ov200, peak200_kb, size200 = sys.argv[1:]
size, floor, stream, rd, ov, py = int(size), float(floor), float(stream), float(rd), float(ov), float(py)
peak, ov200, peak200, size200 = int(peak_kb) * 1024, float(ov200), int(peak200_kb) * 1024, int(size200)
def goal(name, value, limit, ok):
    print("%-48s %8.2f  (goal %s)  %s" % (name, value, limit, "met" if ok else "MISSED"))
goal("100k: ovbrowse / floor", ov / floor, "<= 4", ov <= 4 * floor)
if stream == stream:
    goal("100k: ovbrowse / streaming floor", ov / stream, "<= 2.5", ov <= 2.5 * stream)
    goal("100k: read alone / streaming floor", rd / stream, "<= 1.5", rd <= 1.5 * stream)
if py == py:
    goal("100k: plistlib / ovbrowse", py / ov, ">= 40", py >= 40 * ov)
goal("100k: peak memory / file size", peak / size, "<= 0.8", peak <= 0.8 * size)
if ov200 == ov200:
    goal("200k / 100k time", ov200 / ov, "<= 2.1", ov200 <= 2.1 * ov)
    goal("200k / 100k peak memory per file byte", (peak200 / size200) / (peak / size), "<= 1.1",
         peak200 / size200 <= 1.1 * peak / size)
print("(resident memory of ovbrowse watch and the reload peak: bench/load/watch_memory.sh)")
PY
fi
