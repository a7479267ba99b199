#!/bin/sh
# The class page of a grade as a teacher's browser (headless Chromium)
# builds it: its counts agree with the gradebook (the shrunk failures too),
# every student's link leads to that student's page, and a name holding
# markup stays text. Exits 77
# (skipped) where Chromium is not installed.
#   sh class_page_test.sh MXCALC_CASES MXCALC
set -eu
tool=$1 mxcalc=$2
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "class_page: chromium is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
"$tool" make --seed 11 --invalid 30 "$dir/set" 6 >/dev/null
mkdir -p "$dir/class/ada" "$dir/class/<b>bob" "$dir/class/cy"
cp "$mxcalc" "$dir/class/ada/solver"
printf '#!/bin/sh\nexit 3\n' >"$dir/class/<b>bob/solver"
printf '#!/bin/sh\nkill -SEGV $$\n' >"$dir/class/cy/solver"
chmod 755 "$dir/class/<b>bob/solver" "$dir/class/cy/solver"
# No memory limit: a sanitizer build's mxcalc needs more address space.
"$tool" grade --memory-limit 0 "$dir/set" "$dir/class" -o "$dir/out" >/dev/null
no_sandbox=""
[ "$(id -u)" = 0 ] && no_sandbox=--no-sandbox
"$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync $no_sandbox --user-data-dir="$dir/profile" \
  --dump-dom "file://$dir/out/class.html" >"$dir/class.dom" 2>"$dir/browser.log" ||
  { cat "$dir/browser.log"; exit 1; }
python3 - "$dir" <<'PY'
import os, sqlite3, sys, urllib.parse
from html.parser import HTMLParser

class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.bins, self.students, self.summary, self.tags = [], {}, [], {}, []
        self.in_table = False
        self.shrunk = []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.append(tag)
        if tag == "a":
            self.links.append(a["href"])
        if tag == "rect":
            self.bins[int(a["data-bin"])] = int(a["data-count"])
        if tag == "tr" and "data-student" in a:
            self.students.append(a["data-student"])
        if tag == "p" and a.get("id") == "summary":
            self.summary = a
        if tag == "li" and "data-verdict" in a:
            self.shrunk.append((a["data-verdict"], int(a["data-students"])))

d = sys.argv[1]
page = Page()
page.feed(open(d + "/class.dom").read())
db = sqlite3.connect(d + "/out/grades.sqlite")
rows = db.execute("select name, score, max_score from submissions order by name").fetchall()
assert sorted(page.students) == [r[0] for r in rows], (page.students, rows)
assert int(page.summary["data-submissions"]) == len(rows), page.summary
assert sum(page.bins.values()) == len(rows), page.bins
assert page.bins[90] == sum(1 for r in rows if r[1] == r[2]), (page.bins, rows)
assert "b" not in page.tags, "a student's name became markup"
for link in page.links:
    path = os.path.join(d, "out", urllib.parse.unquote(link))
    assert os.path.isfile(path), link
assert len(set(page.links)) == len(rows), page.links
# The shrunk failures, grouped: as many as the gradebook holds, one kind each.
import json
held = [f["verdict"] for (s,) in db.execute("select shrunk from submissions") for f in json.loads(s)]
assert sorted(held) == sorted(v for v, n in page.shrunk for _ in range(n)), (held, page.shrunk)
assert {"crashed", "wrong-status"} <= set(held), held
PY
echo "class_page: all passed"
