#===- bench/load/locate.sh - the build folder and make-library, for the load scripts ---===#
# Sourced by run.sh and watch_latency.sh with $1 (an optional build folder) and $me (the
# script's name for messages); sets root, build and make_library, or exits 2.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
  for c in "$root/build" "$root/build-release"; do [ -x "$c/bin/ovbrowse" ] && build=$c && break; done
fi
[ -x "${build:-}/bin/ovbrowse" ] || { echo "$me: ovbrowse not found; pass the build folder" >&2; exit 2; }
make_library=${MAKE_LIBRARY:-$root/../shared/tools/make-library}
[ -e "$make_library" ] || { echo "$me: make-library not found at $make_library (set MAKE_LIBRARY)" >&2; exit 2; }
