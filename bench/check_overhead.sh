#!/bin/sh
# What a check costs a case: 1000 small cases of the reference solver,
# checked in the box at -j 1 and -j 4, each run in a cgroup of its own
# (--cgroup auto) and without one (--cgroup off), the settings interleaved
# round by round. Prints each setting's median over the rounds, in ms a case.
#   sh bench/check_overhead.sh BUILD_DIR [ROUNDS] [OTHER_BUILD_DIR]
# With OTHER_BUILD_DIR, its mxcalc-cases is timed too, interleaved, with
# cgroups as it has them (for a build from before an option existed).
set -eu
build=$1 rounds=${2:-7} other=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$build/mxcalc" "$work/mxcalc"
"$build/mxcalc-cases" make --seed 1 --invalid 0 "$work/set" 1000 >/dev/null

one() {  # label tool options...
  label=$1 tool=$2
  shift 2
  start=$(date +%s%N)
  "$tool" check -q "$@" "$work/set" -- "$work/mxcalc" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo "$label $(( (end - start) / 1000 ))" >>"$work/times"
}

r=0
while [ "$r" -lt "$rounds" ]; do
  for j in 1 4; do
    one "j$j-cgroup" "$build/mxcalc-cases" --isolation on -j "$j" --cgroup auto
    one "j$j-none" "$build/mxcalc-cases" --isolation on -j "$j" --cgroup off
    if [ -n "$other" ]; then one "j$j-other" "$other/mxcalc-cases" --isolation on -j "$j"; fi
  done
  r=$((r + 1))
done
# Microseconds per check, to ms per case.
sort -k1,1 -k2,2n "$work/times" | awk '
  { t[$1] = t[$1] " " $2; n[$1]++ }
  END {
    for (k in t) {
      split(substr(t[k], 2), v, " ")
      printf "%-10s median %.3f ms a case (%d rounds)\n", k, v[int((n[k] + 1) / 2)] / 1000 / 1000, n[k]
    }
  }' | sort
