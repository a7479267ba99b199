#!/bin/sh
# Two builds of mxcalc give the same bytes and status on the same inputs: a
# set of generated instances and the whole-process workloads (whose products
# run the widest kernels this processor has).
#   sh tests/same_results.sh MXCALC_CASES MXCALC OTHER_MXCALC [COUNT]
set -eu
tool=$1 one=$2 other=$3 count=${4:-400}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" make --seed 460 --invalid 20 "$dir/set" "$count" >/dev/null
python3 "$(dirname "$0")/../bench/workloads.py" "$dir/set" >/dev/null
compared=0
for input in "$dir"/set/*.in; do
  [ -f "$input" ] || continue
  a=0 b=0
  "$one" <"$input" >"$dir/a.out" 2>"$dir/a.err" || a=$?
  "$other" <"$input" >"$dir/b.out" 2>"$dir/b.err" || b=$?
  if [ "$a" != "$b" ] || ! cmp -s "$dir/a.out" "$dir/b.out" || ! cmp -s "$dir/a.err" "$dir/b.err"; then
    echo "same_results: $(basename "$input"): $one and $other differ (status $a, $b)"
    exit 1
  fi
  compared=$((compared + 1))
done
echo "same_results: $compared inputs, the same bytes and status from both"
