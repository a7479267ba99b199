#!/bin/sh
# The check's reports as their consumers read them: the JUnit XML through
# Python's XML parser, the TAP through prove, the JSON through Python's json.
#   sh report_formats_test.sh MXCALC_CASES FAKE_SOLVER MXCALC
set -eu
tool=$1 fake=$2 mxcalc=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" make --seed 11 --invalid 30 "$dir/set" 10 >/dev/null
status=0
# No memory limit: a sanitizer build's mxcalc needs more address space.
"$tool" check -q --memory-limit 0 --report json:"$dir/r.json" --report junit:"$dir/r.xml" --report tap:"$dir/r.tap" \
  "$dir/set" -- "$fake" wrong-element "$mxcalc" >/dev/null || status=$?
[ "$status" = 1 ] || { echo "report_formats: check ended with $status, expected 1"; exit 1; }
python3 - "$dir" <<'PY'
import json, sys, xml.etree.ElementTree as ET
d = sys.argv[1]
suite = ET.parse(d + "/r.xml").getroot().find("testsuite")
cases = suite.findall("testcase")
failed = [c for c in cases if c.find("failure") is not None]
assert len(cases) == 10 and int(suite.get("failures")) == len(failed) > 0, (len(cases), len(failed))
report = json.load(open(d + "/r.json"))
assert report["failed"] == len(failed) and len(report["cases"]) == 10
assert {c["name"] for c in report["cases"]} == {c.get("name") for c in cases}
PY
prove -e cat "$dir/r.tap" > "$dir/prove.log" 2>&1 || true
grep -q "Parse errors" "$dir/prove.log" && { cat "$dir/prove.log"; exit 1; }
grep -q "Tests=10" "$dir/prove.log" || { cat "$dir/prove.log"; exit 1; }
grep -q "Result: FAIL" "$dir/prove.log" || { cat "$dir/prove.log"; exit 1; }
# A failing test's line carries its verdict and message, which prove -v shows.
prove -v -e cat "$dir/r.tap" > "$dir/prove.log" 2>&1 || true
grep -q "^not ok [0-9]* - [0-9]* wrong-output: standard output: row 1, column 1: expected" \
  "$dir/prove.log" || { cat "$dir/prove.log"; exit 1; }
echo "report_formats: all passed"
