#!/usr/bin/env python3
"""Compares two runs of the bench set, benchmark by benchmark.

Each run is a folder of Google Benchmark JSON files, one per program, as
scripts/run-benchmarks.sh writes them with KMO_BENCH_OUT set. Prints the
ratio after/before of each benchmark's CPU time, then the geometric mean
and the ones that moved more than the threshold.

  scripts/compare-benchmarks.py BEFORE_DIR AFTER_DIR [--threshold 1.10]
"""
import argparse
import glob
import json
import math
import os


def load(folder):
    times = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        program = os.path.basename(path)[:-5]
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                continue
            if "cpu_time" in b:
                times[(program, b["name"])] = float(b["cpu_time"])
    return times


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("--threshold", type=float, default=1.10)
    args = ap.parse_args()
    before, after = load(args.before), load(args.after)
    common = sorted(k for k in before if k in after and before[k] > 0 and after[k] > 0)
    if not common:
        print("no benchmark in both runs")
        return 1
    ratios = {k: after[k] / before[k] for k in common}
    geo = math.exp(sum(math.log(r) for r in ratios.values()) / len(ratios))
    print(f"{len(common)} benchmarks in both runs ({len(before)} before, {len(after)} after); "
          f"geometric mean after/before {geo:.3f}")
    slower = [(r, k) for k, r in ratios.items() if r > args.threshold]
    faster = [(r, k) for k, r in ratios.items() if r < 1 / args.threshold]
    for title, rows in (("slower", sorted(slower, reverse=True)), ("faster", sorted(faster))):
        print(f"{title} than {args.threshold:.2f}x: {len(rows)}")
        for r, (program, name) in rows:
            print(f"  {r:6.2f}x  {program}: {name}  ({before[(program, name)]:.4g} -> {after[(program, name)]:.4g})")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
