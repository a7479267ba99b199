#!/bin/sh
# The case tools end to end: a set made with mxcalc checks clean against
# mxcalc, and a deliberately wrong program is caught, case by case.
#   sh tests/cases_tool_test.sh TOOL MXCALC
set -u
. "$(dirname "$0")/emulator.sh"
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$2" "$dir/mxcalc"
mxcalc="$dir/mxcalc"
wrap_for_emulator "$mxcalc"
failures=0
expect() {  # what status command...
  what=$1 want=$2
  shift 2
  "$@" > "$dir/log" 2>&1
  got=$?
  if [ "$got" != "$want" ]; then
    echo "cases_tool: $what: status $got, expected $want"
    cat "$dir/log"
    failures=$((failures + 1))
  fi
}
expect "make" 0 "$tool" make --invalid --mxcalc "$mxcalc" "$dir/set" 30
[ "$(ls "$dir/set" | grep -c '\.in$')" = 30 ] || { echo "cases_tool: not 30 inputs"; failures=$((failures + 1)); }
grep -q -x 100 "$dir/set"/*.status || { echo "cases_tool: no invalid case"; failures=$((failures + 1)); }
# A path with a space and a quote is passed as an argument, never to a shell.
odd="$dir/it's a dir"
mkdir "$odd" && cp "$mxcalc" "$odd/solver"
expect "check against mxcalc" 0 "$tool" check "$dir/set" -- "$odd/solver"
grep -q '^30 passed, 0 failed$' "$dir/log" || { echo "cases_tool: no clean summary"; cat "$dir/log"; failures=$((failures + 1)); }
# Wrong in its output spacing (every line, even a 1 x 1 result) and in its
# exit status.
cat > "$dir/wrong" <<'WRONG'
#!/bin/sh
"$@" | sed 's/ /  /; s/$/ /'
WRONG
expect "check against a wrong program" 1 "$tool" check "$dir/set" -- sh "$dir/wrong" "$mxcalc"
grep -q 'FAIL: standard output differs' "$dir/log" || { echo "cases_tool: output mismatch not reported"; failures=$((failures + 1)); }
grep -q 'FAIL: exit status 0, expected 100' "$dir/log" || { echo "cases_tool: status mismatch not reported"; failures=$((failures + 1)); }
grep -q ' 0 passed, 30 failed$\|^0 passed, 30 failed$' "$dir/log" || { echo "cases_tool: bad summary"; tail -n 3 "$dir/log"; failures=$((failures + 1)); }
# A program that hangs is stopped at the time limit.
expect "make a small set" 0 "$tool" make --mxcalc "$mxcalc" "$dir/small" 2
expect "check against a hanging program" 1 "$tool" check --time-limit 1 "$dir/small" -- sleep 30
grep -q 'FAIL: no answer within 1s' "$dir/log" || { echo "cases_tool: hang not reported"; failures=$((failures + 1)); }
expect "usage" 2 "$tool" check "$dir/set" "$mxcalc"
[ "$failures" = 0 ] && echo "cases_tool: all passed"
[ "$failures" = 0 ]
