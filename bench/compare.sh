#!/usr/bin/env bash
# Whole-process timings of the release mxcalc against the strongest peer
# solver this project could write (bench/peer_solver.cc), with hyperfine:
# warm-up runs, then RUNS timed runs of each, on the seeded workloads of
# bench/workloads.py. Every output of mxcalc must equal the peer's byte for
# byte. A third
# command, the floor, reads the same input, writes as many bytes as mxcalc
# and fills as much fresh memory as mxcalc's peak (bench/io_floor.cc): what
# no faster parsing, printing or arithmetic can take away. The tables go to
# build/bench/results/ as Markdown and JSON. Outputs go to /dev/null, or with
# --to-files each command's to a file of its own, as `mxcalc < in > out` does:
# its opening truncates the run before's output, and the bytes go through the
# file system, for every command alike. It ends with one table of medians:
# mxcalc, the peer and the floor, and mxcalc's time over each.
#   bash bench/compare.sh [--to-files] [RUNS] [WORKLOAD...]   (default 7 runs, all seven)
# Needs libbenchmark-dev, hyperfine and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
to_files=false
if [[ ${1:-} == --to-files ]]; then
  to_files=true
  shift
fi
runs=${1:-7}
shift || true
workloads=("$@")
((${#workloads[@]})) || workloads=(parse wide product chains terms defs wrapping)
cmake --preset bench >/dev/null
cmake --build --preset bench --target mxcalc peer_solver mxcalc_io_floor >/dev/null
work=build/bench/workloads results=build/bench/results
mkdir -p "$work" "$results"
[[ -f $work/wrapping.in ]] || python3 bench/workloads.py "$work"
mxcalc=build/bench/mxcalc peer=build/bench/bench/peer_solver floor=build/bench/bench/mxcalc_io_floor
# The peak resident memory of a command, in KiB.
peak_kib() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[2:], stdin=open(sys.argv[1], "rb"), stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
floor_own_kib=$(peak_kib /dev/null "$floor" 0 0)
for w in "${workloads[@]}"; do
  "$mxcalc" <"$work/$w.in" >"$work/$w.mxcalc.out"
  "$peer" <"$work/$w.in" >"$work/$w.peer.out"
  cmp -s "$work/$w.mxcalc.out" "$work/$w.peer.out" || { echo "compare: $w: outputs differ" >&2; exit 1; }
  out_bytes=$(wc -c <"$work/$w.mxcalc.out")
  mxcalc_kib=$(peak_kib "$work/$w.in" "$mxcalc")
  memory=$(((mxcalc_kib > floor_own_kib ? mxcalc_kib - floor_own_kib : 0) * 1024))
  out() { if $to_files; then echo "$work/$w.$1.run"; else echo /dev/null; fi; }
  hyperfine --style basic --warmup 2 --runs "$runs" \
    --export-json "$results/$w.json" --export-markdown "$results/$w.md" \
    -n "mxcalc $w" "$mxcalc < $work/$w.in > $(out mxcalc)" \
    -n "peer $w" "$peer < $work/$w.in > $(out peer)" \
    -n "floor $w" "$floor $out_bytes $memory < $work/$w.in > $(out floor)"
done
python3 - "$results" "${workloads[@]}" <<'PY'
import json, statistics, sys
results, workloads = sys.argv[1], sys.argv[2:]
print("| workload | mxcalc ms | peer ms | floor ms | mxcalc / peer | mxcalc / floor |")
print("|---|---:|---:|---:|---:|---:|")
for w in workloads:
    runs = {r["command"].split()[0]: statistics.median(r["times"]) * 1000
            for r in json.load(open(f"{results}/{w}.json"))["results"]}
    m, p, f = runs["mxcalc"], runs["peer"], runs["floor"]
    print(f"| {w} | {m:.1f} | {p:.1f} | {f:.1f} | {m / p:.2f} | {m / f:.1f} |")
PY
