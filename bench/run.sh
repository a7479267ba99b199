#!/usr/bin/env bash
# Builds the release binary and the micro-benchmarks, runs the micro-benchmarks,
# then times the release binary against the yardstick on its six workloads.
#   bash bench/run.sh [PAIRS]        (default 7 pairs a workload)
# Needs libbenchmark-dev (and libeigen3-dev for the Eigen rows); the yardstick
# comparison needs the shared bench folder beside this checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-7}
cmake --preset bench >/dev/null
cmake --build --preset bench
build/bench/bench/mxcalc_bench --benchmark_min_time=0.2
compare=../shared/bench/compare.sh
if [[ -f $compare ]]; then
  bash "$compare" -n "$pairs" build/bench/mxcalc
else
  echo "bench: $compare not found; skipping the yardstick comparison" >&2
fi
