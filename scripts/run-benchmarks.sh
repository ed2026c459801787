#!/usr/bin/env bash
# Runs every benchmark executable the release build produced.
set -euo pipefail
dir=${1:-build/release}
list="$dir/benchmarks.txt"
if [ ! -s "$list" ]; then
  echo "no benchmarks built"
  exit 0
fi
while read -r exe; do
  [ -x "$exe" ] || continue
  echo "== $(basename "$exe")"
  "$exe" --benchmark_min_time=0.2
done <"$list"
