#!/usr/bin/env bash
#===- test_install.sh - cmake --install in both layouts, then use what was installed ---===#
# Usage: test_install.sh BUILD_DIR SOURCE_DIR
# A relocatable prefix (a temp folder) keeps the bundle in PREFIX/PlugIns and the artwork
# library in PREFIX/Frameworks; the system prefixes /usr and /usr/local, installed under
# DESTDIR (a temp folder: nothing is written outside it), keep them in
# LIBDIR/ovbrowse/. Each tree is moved after installing: the tools run from it alone
# (relative RUNPATHs), find the bundle and the artwork library from libovhost's place,
# and a consumer project built elsewhere finds the plug-ins the same way, through
# find_package and through pkg-config.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/ovinstall-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
libexecdir=$(sed -n 's/^CMAKE_INSTALL_LIBEXECDIR:PATH=//p' "$build/CMakeCache.txt")
mkdir "$work/prefs"

fail() { echo "FAIL ($layout): $*"; exit 1; }

# The value of KEY in ovbrowse info's output.
info_value() { awk -v key="$1:" '$1 == key { print $2 }' <<< "$info"; }

# check_consumer BINARY HOW PLUGINS ROOT: the consumer, which includes <ovhost/OVHost.h>
# alone, finds the plug-ins, and loads the plug-in and gets the example library's tree.
check_consumer() {
  local binary=$1 how=$2 plugins=$3 root=$4 out
  [ "$(env -u OV_PLUGINS_DIR "$binary")" = "2 groups, sorted rank 0
plug-ins: $plugins" ] || fail "consumer ($how)"
  out=$(env -u OV_PLUGINS_DIR -u OV_EXAMPLE_LIBRARY -u OV_MELVANO_ACCESS_FRAMEWORK \
    "$binary" "$root/share/ovbrowse/examples/Library.xml" 2>&1) || fail "consumer ($how): $out"
  grep -q '^Melvano, written by version 12$' <<< "$out" || fail "consumer ($how): $out"
  grep -q '^  Music  37 objects$' <<< "$out" || fail "consumer ($how): $out"
}

# check_tree ROOT PLUGINS FRAMEWORKS ABSENT [consumer]: the tree installed at ROOT, whose
# plug-ins and frameworks folders are PLUGINS and FRAMEWORKS, with nothing at ABSENT.
check_tree() {
  local root=$1 plugins=$2 frameworks=$3 absent=$4
  [ -e "$absent" ] && fail "$absent exists"
  local bundle=$plugins/OVMBMelvanoPlugin.ovplugin access=$frameworks/MelvanoAccess.framework
  for binary in "$root/bin/ovbrowse" "$root/bin/ovplist" "$root/$libexecdir/ovbrowse/ovbrowse-serve" \
                "$bundle/OVMBMelvanoPlugin.so" "$access/MelvanoAccess.so" "$access/MelvanoAccessTags.so"; do
    [ -f "$binary" ] || fail "$binary is missing"
    runpath=$(readelf -d "$binary" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    case "$runpath" in
      '$ORIGIN'*) ;;
      *) fail "$binary has RUNPATH '$runpath', not relative to \$ORIGIN" ;;
    esac
  done
  soname=$(readelf -d "$root/$libdir/libovhost.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [[ "$soname" =~ ^libovhost\.so\.[0-9]+\.[0-9]+$ ]] || fail "soname '$soname'"

  "$root/bin/ovbrowse" --version | grep -Eq '^ovbrowse 0\.[0-9]+\.[0-9]+$'
  local run=(env -u OV_PLUGINS_DIR -u OV_EXAMPLE_LIBRARY -u OV_MELVANO_ACCESS_FRAMEWORK OV_PREFERENCES_DIR="$work/prefs")
  info=$("${run[@]}" "$root/bin/ovbrowse" info 2>/dev/null || true)
  [ "$(info_value bundle)" = "$bundle" ] || fail "bundle: $(info_value bundle), not $bundle"
  [ "$(info_value artworkFramework)" = "$access" ] || fail "artwork library: $(info_value artworkFramework)"
  [ "$(info_value loadedMelvanoArtworkFramework)" = yes ] || fail "the artwork library is not bound"
  out=$("${run[@]}" "$root/bin/ovbrowse" tree --depth 0 2>/dev/null)
  grep -q '^Melvano  \[library, ' <<< "$out" || fail "installed ovbrowse: $out"
  "$root/bin/ovplist" lint "$root"/share/ovbrowse/examples/Library.xml > /dev/null
  # serve runs its own program, found from ovbrowse's place; it ends when its reader does.
  out=$("${run[@]}" timeout 30 "$root/bin/ovbrowse" serve 2>/dev/null | head -n 1 || true)
  [[ "$out" == http://127.0.0.1:*'/?token='* ]] || fail "installed ovbrowse serve: $out"
  # Without its program, serve says so in one line and fails.
  local serve=$root/$libexecdir/ovbrowse/ovbrowse-serve
  mv "$serve" "$work/serve-aside"
  out=$("${run[@]}" "$root/bin/ovbrowse" serve 2>&1 > /dev/null) && fail "serve ran without its program"
  [[ "$out" == "ovbrowse serve: cannot run $serve: No such file or directory" ]] || fail "serve without its program: $out"
  mv "$work/serve-aside" "$serve"
  [ "${5:-}" = consumer ] || return 0

  rm -rf "$work/consumer"
  cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$root" \
    -DCMAKE_CXX_COMPILER="${CXX:-c++}" > "$work/consumer.log"
  cmake --build "$work/consumer" > "$work/consumer-build.log" || { cat "$work/consumer-build.log"; fail "consumer"; }
  check_consumer "$work/consumer/consumer" find_package "$plugins" "$root"

  pcdir=$(dirname "$(find "$root" -name ovhost.pc)")
  flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs ovhost)
  pclibdir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir ovhost)
  # shellcheck disable=SC2086
  "${CXX:-c++}" "$source/tests/install/consumer/main.cpp" $flags -Wl,-rpath,"$pclibdir" -o "$work/pc-consumer"
  check_consumer "$work/pc-consumer" pkg-config "$plugins" "$root"

  # The installed headers stand on their own: none reaches one left in the project (the
  # host's Linux implementations, internals).
  local include=$root/include/ovhost
  [ -e "$include/host/linux" ] && fail "the host's Linux implementations are installed"
  (cd "$include" && find host platform -name '*.h' | sort | sed 's/.*/#include "&"/') > "$work/all-headers.cpp"
  # The GLib adapter's header needs GLib's, as ovhost-glib.pc says.
  local glib=()
  [ -e "$include/host/glib" ] && read -ra glib <<< "$(pkg-config --cflags glib-2.0)"
  "${CXX:-c++}" -std=c++20 -fsyntax-only -I"$include" "${glib[@]}" "$work/all-headers.cpp" || fail "the installed headers"
}

layout=relocatable
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
# Moved after installing: nothing may point back into the build or the first prefix.
mv "$work/prefix" "$work/moved"
check_tree "$work/moved" "$work/moved/PlugIns" "$work/moved/Frameworks" "$work/moved/$libdir/ovbrowse" consumer

prefix=$work/moved
pcdir=$(dirname "$(find "$prefix" -name ovhost.pc)")
pclibdir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir ovhost)

# The example host, from its installed source, both ways; it prints the example library's
# top groups.
expected='^  Music  37 objects$'
examples=$prefix/share/ovbrowse/examples
cmake -S "$examples/embed" -B "$work/embed" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="${CXX:-c++}" > "$work/embed.log" || { cat "$work/embed.log"; exit 1; }
cmake --build "$work/embed" > "$work/embed-build.log" || { cat "$work/embed-build.log"; exit 1; }
out=$(env -u OV_PLUGINS_DIR HOME="$work" XDG_CONFIG_HOME="$work/config" "$work/embed/ovhost-embed" "$examples/Library.xml" --once)
grep -q "$expected" <<< "$out" || { echo "FAIL: example host (find_package): $out"; exit 1; }
pluginsdir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=pluginsdir ovhost)
[ -d "$pluginsdir/OVMBMelvanoPlugin.ovplugin" ] || { echo "FAIL: pluginsdir '$pluginsdir'"; exit 1; }
flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs ovhost-glib)
# shellcheck disable=SC2086
"${CXX:-c++}" "$examples/embed/main.cpp" $flags -DEMBED_PLUGINS_DIR="\"$pluginsdir\"" -Wl,-rpath,"$pclibdir" \
  -o "$work/pc-embed"
out=$(env -u OV_PLUGINS_DIR HOME="$work" XDG_CONFIG_HOME="$work/config" "$work/pc-embed" "$examples/Library.xml" --once)
grep -q "$expected" <<< "$out" || { echo "FAIL: example host (pkg-config): $out"; exit 1; }

# grl-melvano in Grilo's plug-ins folder under the prefix, loadable from there.
if pkg-config --exists grilo-0.3 && command -v grl-launch-0.3 > /dev/null; then
  grilodir=$(realpath -m --relative-to="$(pkg-config --variable=prefix grilo-0.3)" "$(pkg-config --variable=plugindir grilo-0.3)")
  [ -e "$prefix/$grilodir/libgrlmelvano.so" ] || { echo "FAIL: no $grilodir/libgrlmelvano.so"; exit 1; }
  printf '[grl-melvano]\nlibrary-path=%s\n' "$examples/Library.xml" > "$work/grilo.ini"
  # Nothing names the plug-ins: the host finds them from where libovhost is installed.
  out=$(env -u OV_PLUGINS_DIR -u OV_MELVANO_ACCESS_FRAMEWORK HOME="$work" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" GRL_PLUGIN_PATH="$prefix/$grilodir" grl-launch-0.3 -d 0 -C "$work/grilo.ini" -k title,childcount browse grl-melvano 2>&1)
  grep -q '^Music,37$' <<< "$out" || { echo "FAIL: installed grl-melvano: $out"; exit 1; }
fi


for system in /usr /usr/local; do
  layout=$system
  DESTDIR="$work/root" cmake --install "$build" --prefix "$system" > "$work/install.log"
  mv "$work/root" "$work/moved-root"
  tree=$work/moved-root$system
  private=$tree/$libdir/ovbrowse
  if [ "$system" = /usr ]; then consumer=consumer; else consumer=; fi
  check_tree "$tree" "$private/PlugIns" "$private/Frameworks" "$tree/PlugIns" $consumer
  rm -rf "$work/moved-root"
done
echo "install test: OK"
