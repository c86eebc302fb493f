#!/usr/bin/env bash
#===- test_install.sh - cmake --install into a temporary prefix, then use it ---===#
# Usage: test_install.sh BUILD_DIR SOURCE_DIR
# The installed tools run from the prefix alone (relative RUNPATHs, the bundle in
# PlugIns/), and a consumer project builds against the prefix through find_package and
# through pkg-config.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/ovinstall-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
# Moved after installing: nothing may point back into the build or the first prefix.
mv "$prefix" "$work/moved"
prefix=$work/moved

for binary in bin/ovbrowse bin/ovplist PlugIns/OVMBMelvanoPlugin.ovplugin/OVMBMelvanoPlugin.so; do
  runpath=$(readelf -d "$prefix/$binary" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  case "$runpath" in
    '$ORIGIN'*) ;;
    *) echo "FAIL: $binary has RUNPATH '$runpath', not relative to \$ORIGIN"; exit 1 ;;
  esac
done
soname=$(readelf -d "$prefix"/lib*/libovhost.so | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ "$soname" =~ ^libovhost\.so\.[0-9]+\.[0-9]+$ ]] || { echo "FAIL: soname '$soname'"; exit 1; }

"$prefix/bin/ovbrowse" --version | grep -Eq '^ovbrowse 0\.[0-9]+\.[0-9]+$'
mkdir "$work/prefs"
out=$(env -u OV_PLUGINS_DIR -u OV_EXAMPLE_LIBRARY OV_PREFERENCES_DIR="$work/prefs" \
  "$prefix/bin/ovbrowse" tree --depth 0 2>/dev/null)
grep -q '^Melvano  \[MelvanoRootGroup' <<< "$out" || { echo "FAIL: installed ovbrowse: $out"; exit 1; }
"$prefix/bin/ovplist" lint "$prefix"/share/ovbrowse/examples/Library.xml > /dev/null

cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="${CXX:-c++}" > "$work/consumer.log"
cmake --build "$work/consumer" > "$work/consumer-build.log" || { cat "$work/consumer-build.log"; exit 1; }
[ "$("$work/consumer/consumer")" = "2 groups, sorted rank 0" ] || { echo "FAIL: consumer (find_package)"; exit 1; }

pcdir=$(dirname "$(find "$prefix" -name ovhost.pc)")
flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs ovhost)
libdir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir ovhost)
# shellcheck disable=SC2086
"${CXX:-c++}" "$source/tests/install/consumer/main.cpp" $flags -Wl,-rpath,"$libdir" -o "$work/pc-consumer"
[ "$("$work/pc-consumer")" = "2 groups, sorted rank 0" ] || { echo "FAIL: consumer (pkg-config)"; exit 1; }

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
"${CXX:-c++}" "$examples/embed/main.cpp" $flags -DEMBED_PLUGINS_DIR="\"$pluginsdir\"" -Wl,-rpath,"$libdir" \
  -o "$work/pc-embed"
out=$(env -u OV_PLUGINS_DIR HOME="$work" XDG_CONFIG_HOME="$work/config" "$work/pc-embed" "$examples/Library.xml" --once)
grep -q "$expected" <<< "$out" || { echo "FAIL: example host (pkg-config): $out"; exit 1; }

# grl-melvano in Grilo's plug-ins folder under the prefix, loadable from there.
if pkg-config --exists grilo-0.3 && command -v grl-launch-0.3 > /dev/null; then
  grilodir=$(realpath -m --relative-to="$(pkg-config --variable=prefix grilo-0.3)" "$(pkg-config --variable=plugindir grilo-0.3)")
  [ -e "$prefix/$grilodir/libgrlmelvano.so" ] || { echo "FAIL: no $grilodir/libgrlmelvano.so"; exit 1; }
  printf '[grl-melvano]\nlibrary-path=%s\n' "$examples/Library.xml" > "$work/grilo.ini"
  # The plug-ins folder is named: the default one is found from the program (Grilo's client).
  out=$(HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" GRL_PLUGIN_PATH="$prefix/$grilodir" \
    OV_PLUGINS_DIR="$pluginsdir" grl-launch-0.3 -d 0 -C "$work/grilo.ini" -k title,childcount browse grl-melvano 2>&1)
  grep -q '^Music,37$' <<< "$out" || { echo "FAIL: installed grl-melvano: $out"; exit 1; }
fi
echo "install test: OK"
