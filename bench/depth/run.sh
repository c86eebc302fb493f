#!/usr/bin/env bash
#===- bench/depth/run.sh - ovbrowse on folder chains 16,000, 32,000 and 100,000 deep ---===#
# Writes chains of nested folders (make_chain.py; listed top first, and deepest first) as
# libraries and as pasteboard files, then times `tree --json`, the outline and `paste` on
# each with /usr/bin/time (seconds and peak KiB, one process at a time) and prints a table
# with the time per thousand groups, which stays flat while the cost is linear.
#   bench/depth/run.sh [BUILD_DIR]          (default: build, then build-release)
# Env: DEPTHS ("16000 32000 100000"), BENCH_DIR (default a temp folder).
set -euo pipefail
me=run.sh
chain=$(cd "$(dirname "$0")" && pwd)/make_chain.py
# The chains need no make-library: locate.sh is content with the chain writer in its place.
MAKE_LIBRARY=${MAKE_LIBRARY:-$chain}
source "$(dirname "$0")/../load/locate.sh"
ovbrowse=$build/bin/ovbrowse
[ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }
depths=${DEPTHS:-"16000 32000 100000"}
export HOME=$dir/home
mkdir -p "$HOME"

# Prints "seconds peak-KiB" of one run of ovbrowse with the given arguments.
measure() {
  /usr/bin/time -f "%e %M" -o "$dir/time" "$ovbrowse" "$@" > /dev/null
  cat "$dir/time"
}

printf '%-9s %-14s %-10s %9s %10s %13s\n' depth order command seconds peak-KiB ms/1000-groups
for depth in $depths; do
  for order in top-first deepest-first; do
    flag=; [ "$order" = deepest-first ] && flag=--reverse
    python3 "$chain" --depth "$depth" $flag --out "$dir/chain.xml"
    python3 "$chain" --depth "$depth" $flag --pasteboard --out "$dir/chain.pasteboard"
    for command in tree-json outline paste-json; do
      case $command in
        tree-json) set -- tree --json --library "$dir/chain.xml" ;;
        outline) set -- tree --library "$dir/chain.xml" ;;
        paste-json) set -- paste --json "$dir/chain.pasteboard" ;;
      esac
      read -r seconds peak < <(measure "$@")
      per=$(python3 -c 'import sys; print("%.2f" % (1000 * 1000 * float(sys.argv[1]) / float(sys.argv[2])))' "$seconds" "$depth")
      printf '%-9s %-14s %-10s %9s %10s %13s\n' "$depth" "$order" "$command" "$seconds" "$peak" "$per"
    done
  done
done
