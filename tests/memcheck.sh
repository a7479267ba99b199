#!/usr/bin/env bash
# Runs a dynamically linked mxcalc under valgrind's memcheck on a sample of
# inputs: every run must end with its usual status and no leak or invalid
# access (memcheck's own errors exit with 99).
#   bash tests/memcheck.sh BINARY
set -uo pipefail
binary=${1:?usage: memcheck.sh BINARY}
failures=0
passes=0
check() {  # expected-status input
  local expected=$1 input=$2 status
  printf '%b' "$input" | valgrind -q --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=all "$binary" >/dev/null 2>/tmp/memcheck.$$
  status=$?
  if [[ $status != "$expected" ]]; then
    echo "memcheck: status $status, expected $expected, for input: $input"
    cat /tmp/memcheck.$$
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}
check 0 'A=[1 2; 3 4]\nB=[0 1; 1 0]\n\nA*B-A\n'
check 0 'A=[]\nB=[;;]\n\nA*B-A+B\n'
check 0 'A=[1]\nA=[1 2; 3 4]\nB=[2]\n\nA*B*A-B+A\n'
check 0 "A=[$(seq -s ' ' 1 300)]\nB=[$(seq -s '; ' 1 300)]\n\nA*B-A*B+A*B*A*B\n"
check 100 'A=[1 2; 3]\n\nA\n'
check 100 'A=[1 2]\nB=[1; 2]\n\nA*B+A\n'
check 100 'A=[1 2]\n\nA*A'
check 100 'A=[1'
check 100 ''
for args in -h -generate; do
  valgrind -q --error-exitcode=99 --leak-check=full "$binary" "$args" >/dev/null 2>&1 </dev/null
  status=$?
  if [[ $status == 0 ]]; then
    passes=$((passes + 1))
  else
    echo "memcheck: $args ended with status $status"
    failures=$((failures + 1))
  fi
done
rm -f /tmp/memcheck.$$
echo "memcheck: $passes passed, $failures failed"
((failures == 0))
