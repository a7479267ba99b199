#!/bin/sh
# What grading a class costs against what checking its programs one after
# another costs: SUBMISSIONS C submissions (copies of a right solver, and of
# planted faults: a wrong exit status, one that does not build, one that
# hangs) on a set of CASES cases, at -j 4 and at every processor. For each
# -j it prints, in seconds:
#   builds     the submissions' builds, -j at a time
#   checks     check on each built program, one after another
#   grade      grade of the whole class (build and runs)
#   ratio      grade / (builds + checks): the goal is at most 1.15
#   resumed    grade run again after a SIGKILL with half the class graded
#   resumed/grade                                     the goal: at most 0.6
#   sh bench/grade_bench.sh BUILD_DIR [SUBMISSIONS] [CASES]
set -eu
build=$(cd "$1" && pwd) count=${2:-100} cases=${3:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
tool=$build/mxcalc-cases
"$tool" make --seed 7 --invalid 20 "$work/set" "$cases" >/dev/null
right='#include <libgen.h>
#include <stdio.h>
#include <unistd.h>
int main(void) {
  char self[4096] = {0}, path[4200];
  if (readlink("/proc/self/exe", self, sizeof self - 1) < 0) return 9;
  snprintf(path, sizeof path, "%s/mxcalc", dirname(self));
  FAULT
  execl(path, "mxcalc", (char*)0);
  return 8;
}'
i=1
while [ "$i" -le "$count" ]; do
  dir=$work/class/s$(printf %03d "$i")
  mkdir -p "$dir"
  cp "$build/mxcalc" "$dir/mxcalc"
  case $i in
    1) echo 'int main(void) { return }' >"$dir/solver.c" ;;
    2) echo 'int main(void) { for (;;) {} }' >"$dir/solver.c" ;;
    *[05]) echo "$right" | sed 's/FAULT/return 3;/' >"$dir/solver.c" ;;
    *) echo "$right" | sed 's/FAULT//' >"$dir/solver.c" ;;
  esac
  i=$((i + 1))
done
limits="--time-limit 0.5"
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b - a) / 1e9 }'; }

for j in 4 "$(nproc)"; do
  # The builds alone, j at a time, in copies.
  rm -rf "$work/built"
  cp -R "$work/class" "$work/built"
  start=$(date +%s%N)
  ls "$work/built" | xargs -P "$j" -I{} sh -c 'cd "$1/{}" && cc -O2 -o solver *.c 2>/dev/null || true' sh "$work/built"
  end=$(date +%s%N)
  builds=$(seconds "$start" "$end")
  # check on each built program, one after another.
  start=$(date +%s%N)
  for dir in "$work/built"/*; do
    [ -x "$dir/solver" ] || continue
    # shellcheck disable=SC2086
    "$tool" check -q -j "$j" $limits "$work/set" -- "$dir/solver" >/dev/null 2>&1 || true
  done
  end=$(date +%s%N)
  checks=$(seconds "$start" "$end")
  rm -rf "$work/out"
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  "$tool" grade "$work/set" "$work/class" -o "$work/out" -j "$j" $limits --build 'cc -O2 -o solver *.c' >/dev/null 2>&1
  end=$(date +%s%N)
  whole=$(seconds "$start" "$end")
  # Killed once half the class is in the gradebook, then run again.
  rm -rf "$work/out"
  # shellcheck disable=SC2086
  "$tool" grade "$work/set" "$work/class" -o "$work/out" -j "$j" $limits --build 'cc -O2 -o solver *.c' >/dev/null 2>&1 &
  pid=$!
  while :; do
    done_now=$(python3 -c "import sqlite3,sys
try: print(sqlite3.connect('file:$work/out/grades.sqlite?mode=ro', uri=True).execute('select count(*) from submissions').fetchone()[0])
except Exception: print(0)")
    [ "$done_now" -ge $((count / 2)) ] && break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  "$tool" grade "$work/set" "$work/class" -o "$work/out" -j "$j" $limits --build 'cc -O2 -o solver *.c' >/dev/null 2>&1
  end=$(date +%s%N)
  resumed=$(seconds "$start" "$end")
  awk -v j="$j" -v b="$builds" -v c="$checks" -v g="$whole" -v r="$resumed" 'BEGIN {
    printf "-j %s: builds %.2f s, checks %.2f s, grade %.2f s, ratio %.2f; resumed %.2f s, resumed/grade %.2f\n",
      j, b, c, g, g / (b + c), r, r / g }'
done
