#!/usr/bin/env python3
#===- bench/load/figures.py - the start, the load's cores and memory, in one table ---===#
# In one run, one process at a time and in alternating rounds (medians), for each build
# given: `ovbrowse --version`; `ovbrowse tree --json` on make-library files of 10,000,
# 100,000 and 400,000 tracks against the streaming floor (plist_bench --measure=stream:
# the file read in 1 MiB pieces, '<' counted), with its CPU per wall second and context
# switches, on every core given and pinned to two; the 400,000-track time against the
# 100,000-track one and the peak against the file; `watch`'s resident size after its
# first tree and its peak over a reload (watch_memory.sh); `ovplist json` and `convert`.
# With more builds, whether they all write the same bytes.
#   bench/load/figures.py BUILD_DIR [OTHER_BUILD_DIR...] [--rounds N] [--tracks A,B,C]
# Env: MAKE_LIBRARY, BENCH_DIR (where the libraries are written; default a temp folder).
import argparse
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))


def run(argv, cores=None, out=subprocess.DEVNULL):
    """Wall seconds, CPU seconds, context switches and peak bytes of one run of argv."""
    start = time.monotonic()
    p = subprocess.Popen(argv, stdout=out, stderr=subprocess.DEVNULL,
                         preexec_fn=(lambda: os.sched_setaffinity(0, cores)) if cores else None)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("figures.py: %s failed" % " ".join(argv))
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "switches": usage.ru_nvcsw + usage.ru_nivcsw,
            "peak": usage.ru_maxrss * 1024}


def median_of(samples, key):
    return statistics.median(s[key] for s in samples)


def version_ms(ovbrowse):
    if shutil.which("hyperfine"):
        with tempfile.NamedTemporaryFile(suffix=".json") as f:
            subprocess.run(["hyperfine", "-N", "--warmup", "20", "-r", "300", "--export-json", f.name,
                            ovbrowse + " --version"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return json.load(open(f.name))["results"][0]["median"] * 1000
    return statistics.median(run([ovbrowse, "--version"])["wall"] for _ in range(300)) * 1000


def watch_memory(build, bench_dir):
    out = subprocess.run(["bash", os.path.join(here, "watch_memory.sh"), build], check=True, capture_output=True,
                         text=True, env=dict(os.environ, BENCH_DIR=bench_dir)).stdout
    first = re.search(r"VmRSS after the first tree .* ([\d.]+) x file", out)
    reload = re.search(r"VmHWM after the reload .* ([\d.]+) x file", out)
    return float(first.group(1)), float(reload.group(1))


def main():
    parser = argparse.ArgumentParser(description="The start, the load's cores and memory, in one table.")
    parser.add_argument("builds", nargs="+", help="build folders (the first is the one measured against goals)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--tracks", default="10000,100000,400000")
    a = parser.parse_args()
    make_library = os.environ.get("MAKE_LIBRARY", os.path.join(root, "..", "shared", "tools", "make-library"))
    bench_dir = os.environ.get("BENCH_DIR") or tempfile.mkdtemp(prefix="ov-figures-")
    os.makedirs(bench_dir, exist_ok=True)
    sizes = [int(t) for t in a.tracks.split(",")]
    libraries = {}
    for n in sizes:
        path = os.path.join(bench_dir, "library-%d.xml" % n)
        if not os.path.exists(path):
            subprocess.run([sys.executable, make_library, "--tracks", str(n), "--out", path], check=True)
        libraries[n] = path
    builds = [os.path.abspath(b) for b in a.builds]
    # Each build by the folder it was made in (its source tree's name).
    names = [os.path.basename(os.path.dirname(b))[:13] for b in builds]
    cores = sorted(os.sched_getaffinity(0))
    two = set(cores[:2])
    stream = os.path.join(builds[0], "bin", "plist_bench")

    try:
        load = open("/proc/loadavg").read().split()[:3]
    except OSError:
        load = ["?"] * 3
    print("load average at the start: %s; %d cores given" % (" ".join(load), len(cores)))

    # Alternating rounds: each round runs every build on every size once.
    floors = {n: [] for n in sizes}
    trees = {(b, n, c): [] for b in builds for n in sizes for c in ("all", "two")}
    pinned_size = sizes[1] if len(sizes) > 1 else sizes[0]
    for n in sizes:
        subprocess.run(["cat", libraries[n]], stdout=subprocess.DEVNULL, check=True)  # the page cache
    for r in range(a.rounds):
        # Each round starts from another build, so that none always runs first.
        order = builds[r % len(builds):] + builds[:r % len(builds)]
        for n in sizes:
            out = subprocess.run([stream, "--measure=stream", libraries[n]], check=True, capture_output=True,
                                 text=True).stdout
            floors[n].append(float(out.split()[0]))
            for b in order:
                ovbrowse = os.path.join(b, "bin", "ovbrowse")
                trees[(b, n, "all")].append(run([ovbrowse, "tree", "--json", "--library", libraries[n]]))
                if n == pinned_size:
                    trees[(b, n, "two")].append(run([ovbrowse, "tree", "--json", "--library", libraries[n]], two))
    floor = {n: statistics.median(floors[n]) for n in sizes}

    print("\n%-34s" % "" + "".join("%14s" % name for name in names))

    def row(label, values, fmt):
        print("%-34s" % label + "".join(("%14s" % (fmt % v)) for v in values))

    row("ovbrowse --version (ms)", [version_ms(os.path.join(b, "bin", "ovbrowse")) for b in builds], "%.2f")
    for n in sizes:
        size = os.path.getsize(libraries[n])
        print("-- %d tracks (%.0f MB), floor %.4f s" % (n, size / 1e6, floor[n]))
        for c in ("all", "two") if n == pinned_size else ("all",):
            label = "" if c == "all" else " on 2 cores"
            samples = {b: trees[(b, n, c)] for b in builds}
            row("tree --json%s (s)" % label, [median_of(samples[b], "wall") for b in builds], "%.4f")
            row("  x the floor", [median_of(samples[b], "wall") / floor[n] for b in builds], "%.2f")
            row("  CPU per wall second",
                [median_of(samples[b], "cpu") / median_of(samples[b], "wall") for b in builds], "%.2f")
            row("  context switches", [median_of(samples[b], "switches") for b in builds], "%.0f")
            if c == "all":
                row("  peak x the file", [median_of(samples[b], "peak") / size for b in builds], "%.2f")
    if len(sizes) >= 3:
        big, base = sizes[2], sizes[1]
        row("%d time / %d time" % (big, base),
            [median_of(trees[(b, big, "all")], "wall") / median_of(trees[(b, base, "all")], "wall") for b in builds],
            "%.2f")

    memory = [watch_memory(b, bench_dir) for b in builds]
    row("watch resident x the file", [m[0] for m in memory], "%.2f")
    row("watch reload peak x the file", [m[1] for m in memory], "%.2f")

    base = libraries[pinned_size]
    for label, argv in (("ovplist json (s)", lambda b: [os.path.join(b, "bin", "ovplist"), "json", base]),
                        ("ovplist convert binary (s)", lambda b: [os.path.join(b, "bin", "ovplist"), "convert", base,
                                                                  "-o", os.path.join(bench_dir, "converted.plist"),
                                                                  "--format", "binary"])):
        samples = {b: [] for b in builds}
        for r in range(a.rounds):
            for b in builds[r % len(builds):] + builds[:r % len(builds)]:
                samples[b].append(run(argv(b)))
        row(label, [median_of(samples[b], "wall") for b in builds], "%.4f")

    if len(builds) > 1:
        for n in sizes[:2]:
            digests = []
            for b in builds:
                out = os.path.join(bench_dir, "tree.json")
                with open(out, "wb") as f:
                    run([os.path.join(b, "bin", "ovbrowse"), "tree", "--json", "--library", libraries[n]], out=f)
                digests.append(hashlib.sha256(open(out, "rb").read()).hexdigest())
                os.unlink(out)
            print("tree --json of %d tracks: %s" % (n, "the same bytes" if len(set(digests)) == 1 else "DIFFERS"))
    try:
        print("load average at the end: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    except OSError:
        pass


if __name__ == "__main__":
    main()
