#!/usr/bin/env python3
"""The ratio table: each reading against the streaming floor, on generated libraries.

Runs, in alternating rounds (one process at a time, every reading once per round, so
that a change of load on a shared machine touches them all alike): the streaming floor
(plist_bench --measure=stream), the read alone (--measure=ours), `ovplist json` and
`ovbrowse tree --json`; with --before DIR, the same readings of another build's bin
folder, whose outputs must be byte for byte those of this one. Prints the median time,
its ratio to the floor's median and the largest peak of each, and the load (uptime).

  ratios.py BIN_DIR LIBRARY.xml... [--before DIR] [--rounds N] [--pin CPUS]
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(cmd, env, keep=False):
    """Wall time and peak memory of one process; its output's digest when kept. The peak is
    GNU time's: a child of this interpreter would count the interpreter's memory as its own."""
    with tempfile.TemporaryFile() as out, tempfile.NamedTemporaryFile("r") as peak:
        t = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + cmd, env=env,
                           stdout=out if keep else subprocess.DEVNULL, stderr=subprocess.PIPE)
        secs = time.perf_counter() - t
        if p.returncode != 0:
            sys.exit("ratios.py: %s failed: %s" % (" ".join(cmd), p.stderr.decode(errors="replace").strip()))
        digest = None
        if keep:
            out.seek(0)
            digest = hashlib.sha256(out.read()).hexdigest()
        kb = int(peak.read().split()[-1])
    return secs, kb * 1024, digest


def bench_line(cmd, env):
    """plist_bench --measure prints the read's own seconds; the peak is GNU time's."""
    with tempfile.NamedTemporaryFile("r") as peak:
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + cmd, env=env, capture_output=True, text=True)
        if p.returncode != 0:
            sys.exit("ratios.py: %s failed: %s" % (" ".join(cmd), p.stderr.strip()))
        kb = int(peak.read().split()[-1])
    return float(p.stdout.split()[0]), kb * 1024, None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("bin")
    ap.add_argument("libraries", nargs="+")
    ap.add_argument("--before", help="another build's bin folder, measured alongside")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--pin", help="CPUs for taskset -c (e.g. 2,3)")
    args = ap.parse_args()

    home = tempfile.mkdtemp(prefix="ov-ratios-")
    try:
        measure(args, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def measure(args, home):
    env = {k: v for k, v in os.environ.items() if k != "OV_PREFERENCES_DIR" and not k.startswith("XDG_")}
    env["HOME"] = home
    pin = ["taskset", "-c", args.pin] if args.pin else []

    builds = [("", args.bin)] + ([("before ", args.before)] if args.before else [])
    print("load: " + subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    if args.pin:
        print("pinned to CPUs " + args.pin)
    for lib in args.libraries:
        readings = {"stream floor": lambda: bench_line(pin + [os.path.join(args.bin, "plist_bench"), "--measure=stream", lib], env)}
        for tag, d in builds:
            readings[tag + "read"] = (lambda d=d: bench_line(pin + [os.path.join(d, "plist_bench"), "--measure=ours", lib], env))
            readings[tag + "ovplist json"] = (lambda d=d: run(pin + [os.path.join(d, "ovplist"), "json", lib], env, True))
            readings[tag + "ovbrowse tree --json"] = (
                lambda d=d: run(pin + [os.path.join(d, "ovbrowse"), "--library", lib, "tree", "--json"], env, True))
        times = {k: [] for k in readings}
        peaks = {k: 0 for k in readings}
        digests = {k: set() for k in readings}
        for _ in range(args.rounds):
            for name, f in readings.items():
                secs, peak, digest = f()
                times[name].append(secs)
                if peak:
                    peaks[name] = max(peaks[name], peak)
                if digest:
                    digests[name].add(digest)
        floor = statistics.median(times["stream floor"])
        size = os.path.getsize(lib)
        print("\n%s (%.1f MB), %d rounds" % (os.path.basename(lib), size / 1e6, args.rounds))
        print("%-30s %9s %9s %10s" % ("reading", "median_s", "x_floor", "peak_MB"))
        for name in readings:
            m = statistics.median(times[name])
            print("%-30s %9.4f %9.2f %10.1f" % (name, m, m / floor, peaks[name] / 1e6))
        if args.before:
            for what in ("ovplist json", "ovbrowse tree --json"):
                same = digests[what] == digests["before " + what] and len(digests[what]) == 1
                print("%s output: %s" % (what, "byte-identical" if same else "DIFFERENT"))
    print("load: " + subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())


if __name__ == "__main__":
    main()
