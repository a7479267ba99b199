#!/usr/bin/env bash
# Builds the release binary and the micro-benchmarks, runs the
# micro-benchmarks, then the whole-process comparison with the Eigen solver.
#   bash bench/run.sh [RUNS]        (default 7 timed runs a workload)
# Needs the packages of `sh tools/packages.sh bench`.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
cmake --preset bench >/dev/null
cmake --build --preset bench
build/bench/bench/mxcalc_bench --benchmark_min_time=0.2
bash bench/compare.sh "$runs"
