#!/bin/sh
# Runs the README's test command ROUNDS times in a row (10 unless given) with
# every processor this process may use kept busy by a spinning process, and
# says how many rounds passed; exits 1 unless all did. A suite whose verdicts
# lean on timing margins fails here.
#   sh tests/under_load.sh [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-10}
command=$(sed -n 's/^\(sh tools\/test\.sh\)$/\1/p' README.md | head -n 1)
[ -n "$command" ] || { echo "under_load: the README names no test command"; exit 2; }
cores=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
spinners=""
stop_spinning() {
  # shellcheck disable=SC2086
  [ -z "$spinners" ] || kill $spinners 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop_spinning EXIT
trap 'exit 130' INT TERM HUP
i=0
while [ "$i" -lt "$cores" ]; do
  sh -c 'while :; do :; done' &
  spinners="$spinners $!"
  i=$((i + 1))
done
passed=0
round=1
log=$(mktemp -d)
while [ "$round" -le "$rounds" ]; do
  start=$(date +%s)
  if $command >"$log/round.log" 2>&1; then
    passed=$((passed + 1))
    echo "under_load: round $round of $rounds passed in $(($(date +%s) - start)) s ($cores spinning)"
  else
    echo "under_load: round $round of $rounds FAILED in $(($(date +%s) - start)) s:"
    grep -E "\((Failed|Timeout|Exception)\)$" "$log/round.log" || tail -n 40 "$log/round.log"
    kept=$(mktemp "${TMPDIR:-/tmp}/under-load-round-$round.XXXXXX")
    cp "$log/round.log" "$kept"
    echo "under_load: its whole log: $kept"
  fi
  round=$((round + 1))
done
rm -rf "$log"
echo "under_load: $passed of $rounds rounds passed with $cores processors busy"
[ "$passed" = "$rounds" ]
