#!/usr/bin/env python3
"""Compares two sets of factory-program renders, sample by sample.

    KMO_RENDER_DUMP=OLD build-old/bin/kmo_instrument_tests \\
        --gtest_filter='Bank/FactoryProgram.RendersKeepTheirBits/*'
    KMO_RENDER_DUMP=NEW build/debug/bin/kmo_instrument_tests ...
    scripts/compare-renders.py OLD NEW [--limit -120]

Each folder holds the digest test's renders as raw 32-bit floats
(program-PP-xF.f32). Per program and factor it prints two figures of the
difference d = new - old against the old render r:

  peak    20 log10(max |d|), in dB relative to full scale (|sample| = 1.0);
  energy  10 log10(sum d^2 / sum r^2), the difference's energy relative to
          the signal's, in dB.

Both must be at or below the limit (-120 dB unless given) for every
render; a render missing from either folder, of another length or holding
a non-finite sample fails too. Exit status 0 when all pass, 1 otherwise.
"""

import argparse
import array
import math
import os
import re
import sys

NAME = re.compile(r"^program-(\d+)-x(\d+)\.f32$")


def read_samples(path):
    samples = array.array("f")
    with open(path, "rb") as f:
        data = f.read()
    if len(data) % 4:
        raise ValueError(f"{path}: {len(data)} bytes, not whole 32-bit samples")
    samples.frombytes(data)
    return samples


def decibels(ratio, scale):
    return -math.inf if ratio == 0.0 else scale * math.log10(ratio)


def compare(old, new):
    """(peak dBFS, energy dB, problem or None) of new against old."""
    if len(old) != len(new):
        return None, None, f"lengths differ: {len(old)} and {len(new)} samples"
    peak = 0.0
    diff_energy = 0.0
    signal_energy = 0.0
    for r, n in zip(old, new):
        if not (math.isfinite(r) and math.isfinite(n)):
            return None, None, "non-finite sample"
        d = n - r
        peak = max(peak, abs(d))
        diff_energy += d * d
        signal_energy += r * r
    peak_db = decibels(peak, 20.0)
    if diff_energy == 0.0:
        energy_db = -math.inf
    elif signal_energy == 0.0:
        energy_db = math.inf
    else:
        energy_db = decibels(diff_energy / signal_energy, 10.0)
    return peak_db, energy_db, None


def renders(folder):
    found = {}
    for name in os.listdir(folder):
        m = NAME.match(name)
        if m:
            found[(int(m.group(1)), int(m.group(2)))] = os.path.join(folder, name)
    return found


def figure(db):
    return "identical" if db == -math.inf else f"{db:9.1f}"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--limit", type=float, default=-120.0, help="dB; both figures must not exceed it")
    args = parser.parse_args(argv)
    old, new = renders(args.old), renders(args.new)
    if not old:
        print(f"no renders in {args.old}", file=sys.stderr)
        return 1
    failed = 0
    print(f"{'program':>7} {'factor':>6} {'peak dBFS':>10} {'energy dB':>10}  (limit {args.limit:g} dB)")
    for key in sorted(set(old) | set(new)):
        program, factor = key
        if key not in old or key not in new:
            print(f"{program:7d} {factor:5d}x  missing from {args.old if key not in old else args.new}  FAIL")
            failed += 1
            continue
        peak, energy, problem = compare(read_samples(old[key]), read_samples(new[key]))
        if problem:
            print(f"{program:7d} {factor:5d}x  {problem}  FAIL")
            failed += 1
            continue
        bad = peak > args.limit or energy > args.limit
        failed += bad
        print(f"{program:7d} {factor:5d}x {figure(peak):>10} {figure(energy):>10}  {'FAIL' if bad else 'ok'}")
    print(f"{len(set(old) | set(new)) - failed} of {len(set(old) | set(new))} renders within {args.limit:g} dB")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
