#!/usr/bin/env bash
#===- bench/grilo/run.sh - grl-melvano on a 100,000-track library ---===#
# Side by side on one make-library file:
#   - the root's first page (50 items) in a fresh Grilo application, from loading Grilo's
#     plug-ins (the library plug-in's first load included) and from the process's start,
#     against a fresh ovbrowse tree --json (median of RUNS runs each). Not grl-launch-0.3:
#     it starts its operation from a whole-second GLib timeout, which adds up to a second;
#     its figure is shown too;
#   - inside one Grilo application (grl_bench.py): a later page of 50 of the biggest group,
#     the first search page and later ones;
#   - VmRSS of that application holding the source (and of the same process without it)
#     against ovbrowse watch's after its first tree.
#   bench/grilo/run.sh [BUILD_DIR]
# Env: MAKE_LIBRARY, BENCH_DIR, TRACKS (100000), RUNS (5).
set -euo pipefail
me=grilo/run.sh
source "$(dirname "$0")/../load/locate.sh"
grilo_here=$(cd "$(dirname "$0")" && pwd)
grl_python=/usr/bin/python3
[ -e "$build/grilo-0.3/libgrlmelvano.so" ] || { echo "$me: $build/grilo-0.3/libgrlmelvano.so not built" >&2; exit 2; }

tracks=${TRACKS:-100000}
library=$dir/library-$tracks.xml
[ -e "$library" ] || python3 "$make_library" --tracks "$tracks" --seed 7 --out "$library"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config
export GRL_PLUGIN_PATH=$build/grilo-0.3 OV_PLUGINS_DIR=$build/PlugIns
export OV_MELVANO_ACCESS_FRAMEWORK=$build/Frameworks/MelvanoAccess.framework/
printf '[grl-melvano]\nlibrary-path=%s\n' "$library" > "$home/grilo.ini"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
runs=${RUNS:-5}
grl=$(for _ in $(seq "$runs"); do
  seconds grl-launch-0.3 -d 0 -C "$home/grilo.ini" -c 50 -k title,childcount browse grl-melvano; done | median)
app=$(for _ in $(seq "$runs"); do seconds "$grl_python" "$grilo_here/grl_bench.py" "$library" --first-page; done | median)
inapp=$(for _ in $(seq "$runs"); do "$grl_python" "$grilo_here/grl_bench.py" "$library" --first-page |
  python3 -c 'import json, sys; print(json.load(sys.stdin)["first_page_ms"] / 1e3)'; done | median)
ovb=$(for _ in $(seq "$runs"); do seconds "$build/bin/ovbrowse" --library "$library" tree --json; done | median)
printf 'tracks %s, file %.1f MB; ovbrowse tree --json %.3f s\n' "$tracks" \
  "$(stat -c %s "$library" | awk '{print $1/1e6}')" "$ovb"
printf 'first page of the root, from loading the plug-ins: %.3f s (%.2f x ovbrowse)\n' "$inapp" "$(echo "$inapp / $ovb" | bc -l)"
printf 'first page of the root, whole Python process:      %.3f s (%.2f x)\n' "$app" "$(echo "$app / $ovb" | bc -l)"
printf 'first page of the root, grl-launch-0.3 -d 0:        %.3f s (%.2f x)\n' "$grl" "$(echo "$grl / $ovb" | bc -l)"

inside=$("$grl_python" "$grilo_here/grl_bench.py" "$library")
bare=$("$grl_python" "$grilo_here/grl_bench.py" "$library" --baseline)
watch_rss=$(PYTHONPATH="$here" python3 - "$build/bin/ovbrowse" "$library" <<'PY'
import sys, time
import watch_lines
with watch_lines.Watch(sys.argv[1], sys.argv[2], "grilo/run.sh") as watch:
    watch.next_line(300.0)
    time.sleep(1.0)  # let the writer's buffers go
    with open("/proc/%d/status" % watch.process.pid) as f:
        print(next(int(l.split()[1]) * 1024 for l in f if l.startswith("VmRSS:")))
PY
)
python3 - "$inside" "$bare" "$watch_rss" <<'PY'
import json, sys
r, bare, watch = json.loads(sys.argv[1]), json.loads(sys.argv[2])["rss"], int(sys.argv[3])
print("in one application: the root's page again %.2f ms" % r["root_page_ms"])
print("later page: 50 from %d of '%s' (%d children): %.2f ms" %
      (r["later_page_skip"], r["biggest_group"], r["biggest_group_children"], r["later_page_ms"]))
print("search 'a': first page %.1f ms, later pages %.2f ms" % (r["first_search_ms"], r["search_page_ms"]))
print("VmRSS of the application without the source %.1f MB; ovbrowse watch after its first tree %.1f MB" %
      (bare / 1e6, watch / 1e6))
for when, key in (("after browsing", "rss_browsing"), ("after searching too", "rss")):
    print("VmRSS with the source %s: %.1f MB, %.2f x watch (the source alone %.2f x)" %
          (when, r[key] / 1e6, r[key] / watch, (r[key] - bare) / watch))
PY
