#!/bin/sh
# Install and packages: cmake --install into a fresh prefix, then the .deb and
# .tar.gz of the release build unpacked into fresh roots. Each must give a
# working mxcalc, mxcalc-generate (a link), mxcalc-cases and a manual page that
# renders without warnings.
#   sh tests/package_test.sh BUILD_DIR
set -eu
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

check_tree() {  # bin-dir man-page
  bin=$1 page=$2
  [ -L "$bin/mxcalc-generate" ] || { echo "package: $bin/mxcalc-generate is not a link"; exit 1; }
  result=$(printf 'A=[1 2; 3 4]\nB=[0 1; 1 0]\n\nA*B-A\n' | "$bin/mxcalc")
  [ "$result" = "[1 -1; 1 -1]" ] || { echo "package: $bin/mxcalc gave: $result"; exit 1; }
  "$bin/mxcalc-generate" 2>/dev/null | "$bin/mxcalc" >/dev/null 2>&1 || [ $? = 100 ]
  notice=$("$bin/mxcalc-generate" 2>&1 >/dev/null)
  [ "$notice" = "Generate a random instance for HW41k" ] || { echo "package: notice: $notice"; exit 1; }
  "$bin/mxcalc-cases" make "$root/cases" 3 >/dev/null
  "$bin/mxcalc-cases" check "$root/cases" -- "$bin/mxcalc" >/dev/null
  rm -rf "$root/cases"
  warnings=$(groff -ww -man -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "package: $page: $warnings"; exit 1; }
}

cmake --install "$build" --prefix "$root/prefix" >/dev/null
check_tree "$root/prefix/bin" "$root/prefix/share/man/man1/mxcalc.1"

(cd "$build" && cpack -G "TGZ;DEB" >/dev/null)
deb=$(ls "$build"/mxcalc_*.deb)
mkdir "$root/deb"
dpkg-deb -x "$deb" "$root/deb"
check_tree "$root/deb/usr/bin" "$root/deb/usr/share/man/man1/mxcalc.1"

tgz=$(ls "$build"/mxcalc-*.tar.gz)
mkdir "$root/tgz"
tar -xzf "$tgz" -C "$root/tgz"
top=$(ls "$root/tgz")
check_tree "$root/tgz/$top/bin" "$root/tgz/$top/share/man/man1/mxcalc.1"
echo "package: all passed"
