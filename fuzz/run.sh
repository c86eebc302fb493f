#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 60) on a copy of its seed
# corpus; fails when a target finds a crash, a leak or a sanitizer report.
#   fuzz/run.sh [SECONDS]        FUZZ_BUILD_DIR overrides the build folder
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=${FUZZ_CXX:-clang++}
command -v "$cxx" >/dev/null || cxx=clang++-14

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# kind:target pairs; each kind's seeds are in corpus/KIND/.
for pair in xml:xml_reader_fuzzer binary:binary_reader_fuzzer exec:exec_line_fuzzer script:reveal_script_fuzzer; do
  kind=${pair%%:*}
  target="$build/${pair#*:}"
  mkdir -p "$work/$kind" "$work/$kind-artifacts"
  cp "$here/corpus/$kind/"* "$work/$kind/"
  echo "fuzzing ${pair#*:} for ${seconds}s"
  if ! "$target" "$work/$kind" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$work/$kind-artifacts/" >"$work/$kind.log" 2>&1; then
    echo "FAIL: ${pair#*:} found a problem:"
    tail -n 60 "$work/$kind.log"
    for a in "$work/$kind-artifacts/"*; do [ -e "$a" ] && { echo "input (base64):"; base64 "$a" | head -n 40; }; done
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$work/$kind.log" | tail -n 2 || true
  fi
done
exit $status
