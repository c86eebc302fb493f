#!/usr/bin/env bash
#===- bench/load/watch_memory.sh - resident memory of ovbrowse watch, and its reload peak ---===#
# Runs `ovbrowse watch --json` on a make-library file, reads VmRSS once the first tree is
# printed, then writes the same library beside it and renames it over the library (the old
# tree stays published until the new one is) and reads VmHWM and VmRSS once the new tree is
# printed. Prints each against the file's size.
#   bench/load/watch_memory.sh [BUILD_DIR]
# Env: MAKE_LIBRARY, BENCH_DIR, TRACKS (100000).
set -euo pipefail
me=watch_memory.sh
source "$(dirname "$0")/locate.sh"
dir=${BENCH_DIR:-}
if [ -z "$dir" ]; then dir=$(mktemp -d); trap 'rm -rf "$dir"' EXIT; fi
mkdir -p "$dir"

python3 - "$build/bin/ovbrowse" "$make_library" "$dir" "${TRACKS:-100000}" <<'PY'
import os, selectors, shutil, subprocess, sys, time

ovbrowse, make_library, folder, tracks = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
source = os.path.join(folder, "library-%d.xml" % tracks)
if not os.path.exists(source):
    subprocess.run([sys.executable, make_library, "--tracks", str(tracks), "--seed", "7", "--out", source], check=True)
library = os.path.join(folder, "watch-memory-%d.xml" % tracks)
shutil.copyfile(source, library)
size = os.path.getsize(library)

p = subprocess.Popen([ovbrowse, "watch", "--json", "--library", library], stdout=subprocess.PIPE,
                     stderr=subprocess.DEVNULL)
sel = selectors.DefaultSelector()
sel.register(p.stdout, selectors.EVENT_READ)
buffer = b""

def next_line(limit=120.0):
    global buffer
    deadline = time.monotonic() + limit
    while b"\n" not in buffer:
        left = deadline - time.monotonic()
        if left <= 0 or not sel.select(left):
            sys.exit("watch_memory.sh: no tree within %g s" % limit)
        chunk = os.read(p.stdout.fileno(), 1 << 22)
        if not chunk:
            sys.exit("watch_memory.sh: ovbrowse watch ended")
        buffer += chunk
    line, buffer = buffer.split(b"\n", 1)
    return line

def status(field):
    with open("/proc/%d/status" % p.pid) as f:
        for l in f:
            if l.startswith(field + ":"):
                return int(l.split()[1]) * 1024
    return 0

try:
    next_line()
    rss_first, hwm_first = status("VmRSS"), status("VmHWM")
    fresh = library + ".new"
    shutil.copyfile(source, fresh)
    os.rename(fresh, library)
    next_line()
    rss_second, hwm_second = status("VmRSS"), status("VmHWM")
finally:
    p.terminate()
    p.wait()

mb = lambda b: b / 1e6
print("file                        %8.1f MB" % mb(size))
print("VmRSS after the first tree  %8.1f MB  %5.2f x file" % (mb(rss_first), rss_first / size))
print("VmHWM after the first tree  %8.1f MB  %5.2f x file" % (mb(hwm_first), hwm_first / size))
print("VmHWM after the reload      %8.1f MB  %5.2f x file" % (mb(hwm_second), hwm_second / size))
print("VmRSS after the reload      %8.1f MB  %5.2f x file" % (mb(rss_second), rss_second / size))
PY
