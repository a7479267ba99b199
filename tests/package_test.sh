#!/bin/sh
# Install and packages: cmake --install into a fresh prefix, then the .deb and
# .tar.gz of the release build unpacked into fresh roots. Each must give a
# working mxcalc, mxcalc-generate (a link), mxcalc-cases, compressed manual
# pages for all three that render without warnings, and the copyright file.
#   sh tests/package_test.sh BUILD_DIR
set -eu
. "$(dirname "$0")/emulator.sh"
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

check_tree() {  # bin-dir share-dir
  bin=$1 share=$2
  wrap_for_emulator "$bin/mxcalc"
  wrap_for_emulator "$bin/mxcalc-cases"
  [ -L "$bin/mxcalc-generate" ] || { echo "package: $bin/mxcalc-generate is not a link"; exit 1; }
  result=$(printf 'A=[1 2; 3 4]\nB=[0 1; 1 0]\n\nA*B-A\n' | "$bin/mxcalc")
  [ "$result" = "[1 -1; 1 -1]" ] || { echo "package: $bin/mxcalc gave: $result"; exit 1; }
  "$bin/mxcalc-generate" 2>/dev/null | "$bin/mxcalc" >/dev/null 2>&1 || [ $? = 100 ]
  notice=$("$bin/mxcalc-generate" 2>&1 >/dev/null)
  [ "$notice" = "Generate a random instance for HW41k" ] || { echo "package: notice: $notice"; exit 1; }
  "$bin/mxcalc-cases" make --seed 1 --invalid 50 "$root/cases" 4 >/dev/null
  if [ -z "${MXCALC_EMULATOR:-}" ]; then
    "$bin/mxcalc-cases" check "$root/cases" -- "$bin/mxcalc" >/dev/null
  else
    # Each run starts the tool again as its init, which an emulated tool
    # cannot do by itself: here it only shows that it runs.
    "$bin/mxcalc-cases" show 1 >/dev/null
  fi
  rm -rf "$root/cases"
  for page in mxcalc mxcalc-generate mxcalc-cases; do
    file="$share/man/man1/$page.1.gz"
    [ -f "$file" ] || { echo "package: no $file"; exit 1; }
    warnings=$(gzip -dc "$file" | groff -ww -man -z 2>&1)
    [ -z "$warnings" ] || { echo "package: $file: $warnings"; exit 1; }
  done
  [ -L "$share/man/man1/mxcalc-generate.1.gz" ] || { echo "package: the generator's page is not a link"; exit 1; }
  grep -q "^License: Expat" "$share/doc/mxcalc/copyright" || { echo "package: no copyright file"; exit 1; }
}

# The README's install and uninstall leave a prefix as it was, its own files
# and folders kept, with or without cpack between them.
listing() { (cd "$1" && find . | sort); }
for with_cpack in no yes; do
  mkdir -p "$root/kept/bin" "$root/kept/share/man"
  echo mine > "$root/kept/bin/mine"
  listing "$root/kept" > "$root/kept.before"
  cmake --install "$build" --prefix "$root/kept" >/dev/null
  [ "$with_cpack" = no ] || (cd "$build" && cpack -G TGZ >/dev/null)
  cmake -DBUILD="$build" -P "$(dirname "$0")/../cmake/uninstall.cmake" >/dev/null
  listing "$root/kept" | diff "$root/kept.before" - ||
    { echo "package: the uninstall (cpack between: $with_cpack) did not restore the prefix"; exit 1; }
  rm -rf "$root/kept"
done
# A second uninstall finds nothing to remove, and says so.
again=$(cmake -DBUILD="$build" -P "$(dirname "$0")/../cmake/uninstall.cmake")
case $again in
  *"removed 0 files of the install; "*" were not there"*) ;;
  *) echo "package: a second uninstall said: $again"; exit 1 ;;
esac

cmake --install "$build" --prefix "$root/prefix" >/dev/null
check_tree "$root/prefix/bin" "$root/prefix/share"

(cd "$build" && cpack -G "TGZ;DEB" >/dev/null)
deb=$(ls "$build"/mxcalc_*.deb)
mkdir "$root/deb"
dpkg-deb -x "$deb" "$root/deb"
# The sandbox's program is recommended, not required: a user checks without it.
[ "$(dpkg-deb -f "$deb" Recommends)" = bubblewrap ] ||
  { echo "package_test: the package does not recommend bubblewrap"; exit 1; }
check_tree "$root/deb/usr/bin" "$root/deb/usr/share"

tgz=$(ls "$build"/mxcalc-*.tar.gz)
mkdir "$root/tgz"
tar -xzf "$tgz" -C "$root/tgz"
top=$(ls "$root/tgz")
check_tree "$root/tgz/$top/bin" "$root/tgz/$top/share"
echo "package: all passed"
