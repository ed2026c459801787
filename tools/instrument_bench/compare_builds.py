#!/usr/bin/env python3
"""Compares instrument_bench builds on a shared machine.

Runs each build in turn, pinned to one core, for a number of rounds, and
keeps each case's best CPU time: alternating runs see the same load, and the
best of several is the run the other processes disturbed least. Prints the
real-time factor of every program and oversampling factor per build, each
later build's gain over the first, and the geometric mean of the gains.

    compare_builds.py [--rounds N] [--core C] [--filter REGEX] BENCH_A BENCH_B ...

The filter is instrument_bench's own (--benchmark_filter), for example
'program:(0|11)/oversample:0/' for two programs at 1x.
"""

import argparse
import json
import math
import subprocess
import sys

# One benchmark iteration renders a 512-frame block at 48 kHz.
BLOCK_MS = 512 / 48000 * 1000


def run(bench, core, pattern):
    cmd = ["taskset", "-c", str(core), bench, "--benchmark_format=json"]
    if pattern:
        cmd.append("--benchmark_filter=" + pattern)
    out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
    cases = {}
    for b in json.loads(out)["benchmarks"]:
        parts = dict(p.split(":", 1) for p in b["name"].split("/")[1:] if ":" in p)
        key = (int(parts["program"]), int(parts["oversample"]))
        failed = sum(b.get(c, 0.0) for c in ("env_failed_samples", "flt_failed_samples", "amp_failed_samples"))
        cases[key] = (b["cpu_time"], failed)
    return cases


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--core", type=int, default=1)
    ap.add_argument("--filter", default="")
    ap.add_argument("benches", nargs="+")
    args = ap.parse_args()

    best = {}
    failed = {}
    for _ in range(args.rounds):
        for bench in args.benches:
            for key, (ms, bad) in run(bench, args.core, args.filter).items():
                best[(bench, key)] = min(best.get((bench, key), math.inf), ms)
                failed[(bench, key)] = max(failed.get((bench, key), 0.0), bad)

    keys = sorted({k for (_, k) in best})
    first = args.benches[0]
    print("program oversample " + " ".join("rtf[%d]" % i for i in range(len(args.benches))))
    for key in keys:
        rtf = [BLOCK_MS / best[(b, key)] for b in args.benches]
        gains = ["%+.1f%%" % (100 * (best[(first, key)] / best[(b, key)] - 1)) for b in args.benches[1:]]
        marks = ["" if failed[(b, key)] == 0 else " failed=%d" % failed[(b, key)] for b in args.benches]
        print("%7d %10d " % key + " ".join("%6.2f%s" % (r, m) for r, m in zip(rtf, marks)) + "  " +
              " ".join(gains))
    for i, b in enumerate(args.benches[1:], start=1):
        logs = [math.log(best[(first, k)] / best[(b, k)]) for k in keys]
        print("build %d against build 0: geometric mean %+.2f%%" % (i, 100 * (math.exp(sum(logs) / len(logs)) - 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
