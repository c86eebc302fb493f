#!/usr/bin/env bash
# Builds the fuzz targets and runs each on a copy of its seed corpus; fails when a target
# finds a crash, a leak or a sanitizer report.
#   fuzz/run.sh [SECONDS]                   every target for SECONDS (default 60)
#   fuzz/run.sh TARGET=SECONDS...           the targets named, each for its own time,
#                                           e.g. fuzz/run.sh library=3600 xml=600
# Targets: xml, binary, json (the property-list readers), library (the whole load), exec (desktop
# entries' Exec lines), script (the host's reading of the two reveal scripts), image (the
# image decoder), index (the artwork library's track scan).
# FUZZ_BUILD_DIR overrides the build folder, FUZZ_CXX the compiler, FUZZ_JOBS the build jobs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=${FUZZ_CXX:-clang++}
command -v "$cxx" >/dev/null || cxx=clang++-14

# Each target's seeds are in corpus/TARGET/.
declare -A targets=([xml]=xml_reader_fuzzer [binary]=binary_reader_fuzzer [json]=json_reader_fuzzer [library]=library_load_fuzzer
                    [exec]=exec_line_fuzzer [script]=reveal_script_fuzzer
                    [image]=image_decoder_fuzzer [index]=index_scan_fuzzer)
all=(xml binary json library exec script image index)
declare -A seconds
if [ $# -eq 0 ] || { [ $# -eq 1 ] && [[ $1 =~ ^[0-9]+$ ]]; }; then
  for kind in "${all[@]}"; do seconds[$kind]=${1:-60}; done
  order=("${all[@]}")
else
  order=()
  for arg in "$@"; do
    kind=${arg%%=*}
    time=${arg#*=}
    if [[ ! " ${all[*]} " =~ " $kind " ]] || [[ ! $time =~ ^[0-9]+$ ]] || [ "$kind" = "$arg" ]; then
      echo "fuzz/run.sh: expected TARGET=SECONDS with TARGET one of ${all[*]}, not \"$arg\"" >&2
      exit 2
    fi
    seconds[$kind]=$time
    order+=("$kind")
  done
fi

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for kind in "${order[@]}"; do
  target="$build/${targets[$kind]}"
  max_len=65536
  [ "$kind" = library ] && max_len=131072
  mkdir -p "$work/$kind" "$work/$kind-artifacts"
  cp "$here/corpus/$kind/"* "$work/$kind/"
  echo "fuzzing ${kind} (${targets[$kind]}) for ${seconds[$kind]}s"
  if ! "$target" "$work/$kind" -max_total_time="${seconds[$kind]}" -max_len=$max_len -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$work/$kind-artifacts/" >"$work/$kind.log" 2>&1; then
    echo "FAIL: ${kind} fuzzer found a problem:"
    tail -n 60 "$work/$kind.log"
    for a in "$work/$kind-artifacts/"*; do [ -e "$a" ] && { echo "input (base64):"; base64 "$a" | head -n 40; }; done
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$work/$kind.log" | tail -n 2 || true
  fi
done
exit $status
