#!/usr/bin/env bash
#===- bench/load/watch_memory.sh - resident memory of ovbrowse watch, and its reload peak ---===#
# Runs `ovbrowse watch --json` on a make-library file, reads VmRSS once the first tree is
# printed and the resident size has settled, then writes the same library beside it and
# renames it over the library (the old tree stays published until the new one is) and
# reads VmHWM and VmRSS once the new tree is printed. Prints each against the file's size.
#   bench/load/watch_memory.sh [BUILD_DIR]
# Env: MAKE_LIBRARY, BENCH_DIR, TRACKS (100000).
set -euo pipefail
me=watch_memory.sh
source "$(dirname "$0")/locate.sh"

PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" python3 - "$build/bin/ovbrowse" "$make_library" "$dir" "${TRACKS:-100000}" <<'PY'
import os, shutil, subprocess, sys, time

import watch_lines

ovbrowse, make_library, folder, tracks = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
source = os.path.join(folder, "library-%d.xml" % tracks)
if not os.path.exists(source):
    subprocess.run([sys.executable, make_library, "--tracks", str(tracks), "--seed", "7", "--out", source], check=True)
library = os.path.join(folder, "watch-memory-%d.xml" % tracks)
shutil.copyfile(source, library)
size = os.path.getsize(library)

def status(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for l in f:
            if l.startswith(field + ":"):
                return int(l.split()[1]) * 1024
    return 0

def settled_rss(pid):
    # The tree's last line arrives before watch has freed what it wrote it with: the
    # resident size is read once it has stayed the same for 100 ms (at most 3 s).
    last, same, deadline = status(pid, "VmRSS"), 0, time.monotonic() + 3.0
    while same < 10 and time.monotonic() < deadline:
        time.sleep(0.01)
        now = status(pid, "VmRSS")
        same = same + 1 if now == last else 0
        last = now
    return last

with watch_lines.Watch(ovbrowse, library, "watch_memory.sh") as watch:
    pid = watch.process.pid
    watch.next_line(120.0)
    rss_first, hwm_first = settled_rss(pid), status(pid, "VmHWM")
    fresh = library + ".new"
    shutil.copyfile(source, fresh)
    os.rename(fresh, library)
    watch.next_line(120.0)
    rss_second, hwm_second = settled_rss(pid), status(pid, "VmHWM")

mb = lambda b: b / 1e6
print("file                        %8.1f MB" % mb(size))
print("VmRSS after the first tree  %8.1f MB  %5.2f x file" % (mb(rss_first), rss_first / size))
print("VmHWM after the first tree  %8.1f MB  %5.2f x file" % (mb(hwm_first), hwm_first / size))
print("VmHWM after the reload      %8.1f MB  %5.2f x file" % (mb(hwm_second), hwm_second / size))
print("VmRSS after the reload      %8.1f MB  %5.2f x file" % (mb(rss_second), rss_second / size))
PY
