#!/usr/bin/env bash
# Runs every benchmark executable the release build produced.
#   scripts/run-benchmarks.sh [build/release]
# With KMO_BENCH_OUT=folder each program's results are also written there
# as JSON (folder/<program>.json), which scripts/compare-benchmarks.py
# compares between two runs; KMO_BENCH_CPU=n pins every program to core n.
set -euo pipefail
dir=${1:-build/release}
list="$dir/benchmarks.txt"
if [ ! -s "$list" ]; then
  echo "no benchmarks built"
  exit 0
fi
out=${KMO_BENCH_OUT:-}
[ -n "$out" ] && mkdir -p "$out"
pin=()
[ -n "${KMO_BENCH_CPU:-}" ] && pin=(taskset -c "$KMO_BENCH_CPU")
while read -r exe; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  echo "== $name"
  args=(--benchmark_min_time=0.2)
  [ -n "$out" ] && args+=(--benchmark_out="$out/$name.json" --benchmark_out_format=json)
  "${pin[@]}" "$exe" "${args[@]}"
done <"$list"
