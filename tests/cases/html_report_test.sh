#!/bin/sh
# The HTML report as a teacher sees it: the page a real browser (headless
# Chromium) builds from it. Its counts and the first wrong output's marked
# elements agree with the JSON report of the same check, and what a program
# printed stays text: a result holding <script> makes no script element.
# The heading names the program, the set, the time, the limits, the
# isolation and the subset; each failure's row links to its details; each
# verdict kind has a colour of its own, in the bar and its legend, passed
# first and then by count.
# Exits 77 (skipped) only where Chromium is not installed.
#   sh html_report_test.sh MXCALC_CASES FAKE_SOLVER MXCALC
set -eu
tool=$1 fake=$2 mxcalc=$3
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "html_report: chromium is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" make --seed 11 --invalid 30 "$dir/set" 10 >/dev/null
# No memory limit: a sanitizer build's mxcalc needs more address space.
"$tool" check -q --memory-limit 0 --report json:"$dir/r.json" --report html:"$dir/r.html" \
  "$dir/set" -- "$fake" wrong-element "$mxcalc" >/dev/null || [ $? = 1 ]
"$tool" check -q --report html:"$dir/markup.html" \
  "$dir/set" -- "$fake" markup >/dev/null || [ $? = 1 ]
# Three kinds in one check: a program that crashes on some cases and
# exits with 3 on others.
"$tool" check -q --cases 1-6 --time-limit 2 --report html:"$dir/kinds.html" \
  "$dir/set" -- "$fake" mixed "$mxcalc" >/dev/null || [ $? = 1 ]
grep -q '<script' "$dir/r.html" "$dir/markup.html" && { echo "html_report: a script in the page"; exit 1; }
no_sandbox=""
[ "$(id -u)" = 0 ] && no_sandbox=--no-sandbox
for page in r markup kinds; do
  "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync $no_sandbox --user-data-dir="$dir/profile-$page" \
    --dump-dom "file://$dir/$page.html" > "$dir/$page.dom" 2>"$dir/browser.log" ||
    { cat "$dir/browser.log"; exit 1; }
done
python3 - "$dir" "$mxcalc" <<'PY'
import json, sys
from html.parser import HTMLParser

class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.counts, self.scripts, self.stack, self.marks, self.summary = {}, 0, [], {}, {}
        self.pre_text, self.bar, self.links, self.ids, self.heading = [], [], [], set(), {}
        self.field = None
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "script":
            self.scripts += 1
        if tag == "span" and "data-count" in a:
            self.counts[a["data-verdict"]] = int(a["data-count"])
            self.bar.append((a["data-verdict"], a["style"].split("background:")[1]))
        if tag == "dd":
            self.field = a.get("id")
        if tag == "a":
            self.links.append(a["href"])
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "p" and a.get("id") == "summary":
            self.summary = a
        if tag == "section" and a.get("class") == "failure":
            self.case = a["data-case"]
            self.marks[self.case] = []
        if tag == "pre":
            self.pre_text.append("")
        self.stack.append(tag)
    def handle_endtag(self, tag):
        if self.stack:
            self.stack.pop()
    def handle_data(self, data):
        if self.stack and self.stack[-1] == "dd" and self.field:
            self.heading[self.field] = self.heading.get(self.field, "") + data
        if self.stack and self.stack[-1] == "mark":
            self.marks[self.case].append(data)
        if "pre" in self.stack and self.pre_text:
            self.pre_text[-1] += data

d = sys.argv[1]
report = json.load(open(d + "/r.json"))
page = Page()
page.feed(open(d + "/r.dom").read())
assert page.scripts == 0
assert page.counts == report["verdicts"], (page.counts, report["verdicts"])
assert int(page.summary["data-failed"]) == report["failed"], page.summary
first = next(c for c in report["cases"] if c["verdict"] == "wrong-output")
want = first["message"].split("expected ")[1].split(", got ")
assert page.marks[first["name"]] == want, (page.marks[first["name"]], want)


# The heading, and every link leads to a part of the page.
h = page.heading
assert h["h-program"] == report["program"] and report["program"].endswith("wrong-element " + sys.argv[2]), h
assert h["h-set"] == report["set"] and h["h-started"] == report["started"], h
assert report["time_limit"] in h["h-limits"] and report["memory_limit"] in h["h-limits"], h
assert h["h-isolation"].startswith(report["isolation"]) and h["h-cases"] == "all 10", h
failed = [c["name"] for c in report["cases"] if c["verdict"] != "passed"]
assert page.links == ["#case-" + n for n in failed], page.links
assert all(l[1:] in page.ids for l in page.links), page.links

kinds = Page()
kinds.feed(open(d + "/kinds.dom").read())
assert kinds.heading["h-cases"].startswith("subset: 6 of 10 cases (--cases 1-6)"), kinds.heading
names = [v for v, _ in kinds.bar]
assert len(names) >= 3 and names[0] == "passed", kinds.bar
assert [kinds.counts[v] for v in names[1:]] == sorted((kinds.counts[v] for v in names[1:]), reverse=True)
assert len({c for _, c in kinds.bar}) == len(kinds.bar), ("one colour a kind", kinds.bar)

markup = Page()
markup.feed(open(d + "/markup.dom").read())
assert markup.scripts == 0, "the program's markup became an element"
assert any("<script>alert(1)</script>" in t for t in markup.pre_text), markup.pre_text
# A line end in an excerpt is a mark and a line break, not the two letters.
assert any("\u21b5\n" in t for t in markup.pre_text), markup.pre_text
assert not any("\\n" in t for t in markup.pre_text), markup.pre_text
PY
echo "html_report: all passed"
