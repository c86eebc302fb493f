#===- bench/load/locate.sh - build folder, make-library and work folder, for the bench scripts ---===#
# Sourced by run.sh, the watch scripts and bench/artwork/run.sh with $1 (an optional build
# folder) and $me (the script's name for messages); sets here, root, build, make_library
# and dir ($BENCH_DIR, made when missing, else a temp folder removed at exit), or exits 2.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
  for c in "$root/build" "$root/build-release"; do [ -x "$c/bin/ovbrowse" ] && build=$c && break; done
fi
[ -x "${build:-}/bin/ovbrowse" ] || { echo "$me: ovbrowse not found; pass the build folder" >&2; exit 2; }
make_library=${MAKE_LIBRARY:-$root/../shared/tools/make-library}
[ -e "$make_library" ] || { echo "$me: make-library not found at $make_library (set MAKE_LIBRARY)" >&2; exit 2; }
dir=${BENCH_DIR:-}
if [ -z "$dir" ]; then dir=$(mktemp -d); trap 'rm -rf "$dir"' EXIT; fi
mkdir -p "$dir"
