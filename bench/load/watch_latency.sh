#!/usr/bin/env bash
#===- bench/load/watch_latency.sh - from a renamed library file to the new tree printed ---===#
# Runs `ovbrowse watch --json` on a 10,000-track library written by make-library, then
# COUNT times writes a new library file beside it and renames it over the library, and
# measures the time from the rename to the next line ovbrowse prints. Prints each figure
# and the median. The path watcher's settle time is part of the figure.
#   bench/load/watch_latency.sh [BUILD_DIR]
# Env: MAKE_LIBRARY, BENCH_DIR, TRACKS (10000), COUNT (20).
set -euo pipefail
me=watch_latency.sh
source "$(dirname "$0")/locate.sh"

PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" python3 - "$build/bin/ovbrowse" "$make_library" "$dir" "${TRACKS:-10000}" "${COUNT:-20}" <<'PY'
import os, statistics, subprocess, sys, time

import watch_lines

ovbrowse, make_library, folder, tracks, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
library = os.path.join(folder, "watch-%d.xml" % tracks)
# Two different libraries of the same size, written in turn, so that every rename brings
# a new tree.
versions = []
for seed in (7, 8):
    path = os.path.join(folder, "watch-%d-seed%d.xml" % (tracks, seed))
    if not os.path.exists(path):
        subprocess.run([sys.executable, make_library, "--tracks", str(tracks), "--seed", str(seed), "--out", path],
                       check=True)
    with open(path, "rb") as f:
        versions.append(f.read())
with open(library, "wb") as f:
    f.write(versions[0])

with watch_lines.Watch(ovbrowse, library, "watch_latency.sh") as watch:
    watch.next_line(60.0)
    figures = []
    for i in range(count):
        fresh = library + ".new"
        with open(fresh, "wb") as f:
            f.write(versions[(i + 1) % 2])
        started = time.monotonic()
        os.rename(fresh, library)
        printed, _ = watch.next_line(60.0)
        figures.append(printed - started)
        print("%2d  %.1f ms" % (i + 1, figures[-1] * 1000))
    print("median of %d: %.1f ms (min %.1f, max %.1f) on %d tracks" % (
        count, statistics.median(figures) * 1000, min(figures) * 1000, max(figures) * 1000, tracks))
PY
