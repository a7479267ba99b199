#!/bin/sh
# The check's reports as their consumers read them: the JUnit XML through
# Python's XML parser, the TAP through prove, the JSON (and Gradescope's and
# GitHub Classroom's results) through Python's json.
#   sh report_formats_test.sh MXCALC_CASES FAKE_SOLVER MXCALC
set -eu
tool=$1 fake=$2 mxcalc=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" make --seed 11 --invalid 30 "$dir/set" 10 >/dev/null
status=0
# No memory limit: a sanitizer build's mxcalc needs more address space.
"$tool" check -q --memory-limit 0 --report json:"$dir/r.json" --report junit:"$dir/r.xml" --report tap:"$dir/r.tap" \
  --report gradescope:"$dir/results.json" --report classroom:"$dir/classroom.json" \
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
props = {p.get("name"): p.get("value") for p in suite.find("properties")}
assert props["cases_in_set"] == props["cases_run"] == "10", props
# Gradescope: the groups the set was made with (valid, invalid hidden), each
# case its part of its group's weight; a hidden case's output its verdict only.
groups = [l.split() for l in open(d + "/set/groups")]
hidden = set()
for g in groups:
    if g[-1] == "hidden":
        for item in g[2].split(","):
            a, _, b = item.partition("-")
            hidden |= {"%03d" % n for n in range(int(a), int(b or a) + 1)}
gs = json.load(open(d + "/results.json"))
assert set(gs) >= {"score", "execution_time", "output", "tests"}, gs.keys()
assert len(gs["tests"]) == 10
for t in gs["tests"]:
    assert set(t) >= {"name", "score", "max_score", "status", "output", "visibility"}, t
    assert t["status"] in ("passed", "failed") and 0 <= t["score"] <= t["max_score"], t
    if t["name"] in hidden:
        assert t["output"] in ("passed", "wrong-output", "wrong-status", "wrong-error-output"), t
assert abs(sum(t["score"] for t in gs["tests"]) - gs["score"]) < 1e-9
assert abs(sum(t["max_score"] for t in gs["tests"]) - 100) < 1e-9
gc = json.load(open(d + "/classroom.json"))
assert gc["version"] == 1 and gc["status"] == "fail" and gc["max_score"] == 100, gc
for t in gc["tests"]:
    assert set(t) >= {"name", "status", "message", "score"} and t["status"] in ("pass", "fail"), t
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
