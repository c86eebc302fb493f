#!/usr/bin/env bash
#===- test_package.sh - cpack -G DEB, lintian, and the package's tree run from where it lies ---===#
# Usage: test_package.sh BUILD_DIR
# Builds ovbrowse_VERSION_ARCH.deb and ovbrowse-dev_VERSION_ARCH.deb into a temp folder,
# fails on any error lintian finds (its warnings are printed), unpacks both with dpkg -x
# into a throw-away root and runs the tools from there: they find the plug-in, the
# artwork library and the example library relative to themselves. Skipped (77) without
# cpack, dpkg-dev or lintian.
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/ovpackage-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$work/out/ovbrowse_${version}_${arch}.deb
dev=$work/out/ovbrowse-dev_${version}_${arch}.deb
[ -f "$deb" ] && [ -f "$dev" ] || fail "no $(basename "$deb") and $(basename "$dev"): $(ls "$work/out")"

lintian --tag-display-limit 0 "$deb" "$dev" > "$work/lintian.txt" 2>&1 || true
grep -v 'running with root privileges' "$work/lintian.txt" || true
grep -q '^E: ' "$work/lintian.txt" && fail "lintian reports errors"

# Dependencies come from the binaries; -dev needs the very same version of the tools.
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libc6* && "$depends" == *libpng16-16* ]] || fail "Depends: $depends"
# TagLib only through the artwork library's tag reader module, loaded when first needed.
[[ "$depends" == *libtag* ]] || fail "Depends (the tag reader module): $depends"
[ "$(dpkg-deb -f "$dev" Depends)" = "ovbrowse (= $version)" ] || fail "-dev Depends: $(dpkg-deb -f "$dev" Depends)"
[ "$(dpkg-deb -f "$deb" Section)" = sound ] && [ "$(dpkg-deb -f "$dev" Section)" = libdevel ] || fail "sections"

root=$work/root
dpkg -x "$deb" "$root"
dpkg -x "$dev" "$root"
usr=$root/usr
for file in bin/ovbrowse bin/ovplist share/man/man1/ovbrowse.1.gz share/man/man1/ovbrowse-tree.1.gz \
  share/man/man1/ovplist.1.gz share/bash-completion/completions/ovbrowse share/zsh/vendor-completions/_ovbrowse \
  share/fish/vendor_completions.d/ovbrowse.fish share/applications/ovbrowse.desktop \
  share/icons/hicolor/256x256/apps/ovbrowse.png share/doc/ovbrowse/copyright share/doc/ovbrowse-dev/changelog.gz \
  include/ovhost/host/OVMediaGroup.h share/ovbrowse/examples/Library.xml; do
  [ -e "$usr/$file" ] || fail "the packages hold no /usr/$file"
done
[ -n "$(find "$usr" -name ovhost.pc)" ] && [ -n "$(find "$usr" -name OVHostConfig.cmake)" ] || fail "no ovhost.pc or CMake package"
# The link names are for building: in -dev, not in the tools' package.
listing=$(dpkg-deb -c "$deb")
dev_listing=$(dpkg-deb -c "$dev")
grep -Eq 'libovhost\.so( |$)' <<< "$listing" && fail "the link name libovhost.so is in ovbrowse"
grep -Eq 'libovhost\.so -> ' <<< "$dev_listing" || fail "no link name libovhost.so in ovbrowse-dev"

run=(env -u OV_PLUGINS_DIR -u OV_EXAMPLE_LIBRARY -u OV_MELVANO_ACCESS_FRAMEWORK -u OV_PREFERENCES_DIR)
"${run[@]}" "$usr/bin/ovbrowse" --version | grep -Eq "^ovbrowse $version$" || fail "ovbrowse --version"
out=$("${run[@]}" "$usr/bin/ovbrowse" tree --library "$usr/share/ovbrowse/examples/Library.xml" 2>&1) ||
  fail "ovbrowse tree: $out"
grep -q '^Melvano  \[library, ' <<< "$out" || fail "ovbrowse tree: $out"
info=$("${run[@]}" "$usr/bin/ovbrowse" info --library "$usr/share/ovbrowse/examples/Library.xml" 2>/dev/null || true)
value() { awk -v key="$1:" '$1 == key { print $2 }' <<< "$info"; }
[[ "$(value bundle)" == "$usr"/lib*/ovbrowse/PlugIns/OVMBMelvanoPlugin.ovplugin ]] || fail "ovbrowse info: $info"
[ "$(value loadedMelvanoArtworkFramework)" = yes ] || fail "the artwork library is not bound: $info"
"${run[@]}" "$usr/bin/ovplist" lint "$usr/share/ovbrowse/examples/Library.xml" > /dev/null || fail "ovplist lint"

warnings=$(MANWIDTH=80 man --warnings -l "$usr/share/man/man1/ovbrowse.1.gz" 2>&1 > /dev/null)
[ -z "$warnings" ] || fail "man: $warnings"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$usr/share/applications/ovbrowse.desktop" || fail "desktop-file-validate"
fi
echo "package test: OK ($(basename "$deb"), $(basename "$dev"))"
