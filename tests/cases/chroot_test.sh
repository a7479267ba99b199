#!/bin/sh
# Where a sandbox cannot be made, the check says why, by cause: in a chroot
# without /proc, and in one with /proc (mounted in a private mount
# namespace, so that no mount outlives the test). Needs root, unshare and
# static executables (the chroot holds only them); exits 77 (skipped)
# otherwise.
#   sh chroot_test.sh MXCALC_CASES MXCALC_CASES_INIT MXCALC
set -eu
tool=$1 init=$2 mxcalc=$3
[ "$(id -u)" = 0 ] || { echo "chroot_test: needs root"; exit 77; }
command -v unshare >/dev/null || { echo "chroot_test: needs unshare"; exit 77; }
for f in "$tool" "$init" "$mxcalc"; do
  # A static executable has no program interpreter.
  if LC_ALL=C readelf -l "$f" 2>/dev/null | grep -q "program interpreter"; then
    echo "chroot_test: $f is not static"
    exit 77
  fi
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/bin" "$root/tmp" "$root/proc"
chmod 1777 "$root/tmp"
cp "$tool" "$init" "$mxcalc" "$root/bin/"
"$tool" make --seed 3 "$root/set" 2 >/dev/null
status=0
chroot "$root" /bin/mxcalc-cases check /set -- /bin/mxcalc >"$root/out" 2>"$root/err" || status=$?
[ "$status" = 2 ] || { echo "chroot_test: without /proc, status $status"; cat "$root/err"; exit 1; }
grep -q "cannot find mxcalc-cases' own executable: /proc is not mounted (mount it: " "$root/err" ||
  { echo "chroot_test: without /proc it said:"; cat "$root/err"; exit 1; }
status=0
unshare --mount --propagation private sh -c \
  'mount -t proc proc "$1/proc" && exec chroot "$1" /bin/mxcalc-cases check /set -- /bin/mxcalc' \
  sh "$root" >"$root/out" 2>"$root/err" || status=$?
[ "$status" = 2 ] || { echo "chroot_test: with /proc, status $status"; cat "$root/err"; exit 1; }
grep -q "the sandbox cannot start here: this is a chroot, where the kernel makes no namespaces" \
  "$root/err" || { echo "chroot_test: in a chroot it said:"; cat "$root/err"; exit 1; }
# One line, and no escaped line end in it.
[ "$(wc -l <"$root/err")" = 1 ] && ! grep -q '\\n' "$root/err" ||
  { echo "chroot_test: not one plain line:"; cat "$root/err"; exit 1; }
echo "chroot_test: all passed"
