#===- bench/grilo/grl_bench.py - grl-melvano inside a Grilo application, timed ---===#
# Run by run.sh with Debian's Python (GObject bindings); prints one JSON document:
#   grl_bench.py LIBRARY [--baseline | --first-page]
# After the first tree: the root's first page, a later page of the biggest group, the
# first search page and later ones (medians of repeated calls, in ms), and VmRSS. With
# --baseline only the resident size of the same process without the source; with
# --first-page only the time from loading Grilo's plug-ins to the root's first page.
import json
import statistics
import sys
import time

import gi

gi.require_version("Grl", "0.3")
from gi.repository import Grl  # noqa: E402

PAGE = 50
REPEATS = 30


def rss():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def options(skip, count):
    o = Grl.OperationOptions.new(None)
    o.set_skip(skip)
    o.set_count(count)
    o.set_resolution_flags(Grl.ResolutionFlags.FAST_ONLY)
    return o


def timed(fn, repeats=REPEATS):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1e3)
    return statistics.median(times)


def main():
    library, baseline, first_only = sys.argv[1], "--baseline" in sys.argv, "--first-page" in sys.argv
    Grl.init([])
    registry = Grl.Registry.get_default()
    if baseline:
        print(json.dumps({"rss": rss()}))
        return
    config = Grl.Config.new("grl-melvano", None)
    config.set_string("library-path", library)
    registry.add_config(config)
    start = time.perf_counter()  # the plug-in's first load starts with the module
    registry.load_all_plugins(True)
    source = registry.lookup_source("grl-melvano")
    keys = [Grl.METADATA_KEY_TITLE, Grl.METADATA_KEY_ARTIST, Grl.METADATA_KEY_ALBUM, Grl.METADATA_KEY_DURATION,
            Grl.METADATA_KEY_URL, Grl.METADATA_KEY_CHILDCOUNT]
    root = Grl.Media.container_new()
    first = source.browse_sync(root, keys, options(0, PAGE))  # waits for the first tree
    first_page_ms = (time.perf_counter() - start) * 1e3
    if first_only:
        print(json.dumps({"first_page_ms": first_page_ms, "items": len(first)}))
        return
    root_page_ms = timed(lambda: source.browse_sync(root, keys, options(0, PAGE)))
    # The groups come first: page until the first track.
    groups, skip = [], 0
    while True:
        batch = source.browse_sync(root, keys, options(skip, PAGE))
        groups += [m for m in batch if m.is_container()]
        if len(batch) < PAGE or not batch[-1].is_container():
            break
        skip += PAGE
    biggest = max(groups, key=lambda m: m.get_childcount())
    later = biggest.get_childcount() // 2
    source.browse_sync(biggest, keys, options(later, PAGE))  # the group index, once
    later_page_ms = timed(lambda: source.browse_sync(biggest, keys, options(later, PAGE)))
    rss_browsing = rss()
    start = time.perf_counter()
    hits = source.search_sync("a", keys, options(0, PAGE))
    first_search_ms = (time.perf_counter() - start) * 1e3
    skips = iter(range(PAGE, PAGE * (REPEATS + 2), PAGE))
    search_page_ms = timed(lambda: source.search_sync("a", keys, options(next(skips), PAGE)))
    print(json.dumps({
        "first_page_after_start_ms": first_page_ms, "first_page_items": len(first), "root_page_ms": root_page_ms,
        "biggest_group": biggest.get_title(), "biggest_group_children": biggest.get_childcount(),
        "later_page_skip": later, "later_page_ms": later_page_ms, "first_search_ms": first_search_ms,
        "first_search_items": len(hits), "search_page_ms": search_page_ms, "rss_browsing": rss_browsing, "rss": rss()}))


if __name__ == "__main__":
    main()
