#!/usr/bin/env python3
"""Writes the simple case folding of every Unicode code point (the C and S
mappings of the Unicode data file CaseFolding.txt) as a C++ table of runs
(the build writes case_fold_data.cpp of the base library with it):
    make_case_fold.py CASEFOLDING_TXT CPP_OUT
A run folds count code points, first, first + stride, ..., each by adding
delta; the runs are sorted by their first code point and do not overlap.
"""
import sys


def read_mappings(path):
    pairs = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            if len(fields) < 3 or fields[1] not in ("C", "S"):
                continue
            pairs.append((int(fields[0], 16), int(fields[2], 16)))
    pairs.sort()
    return pairs


def runs_of(pairs):
    runs = []  # [first, count, stride, delta]
    for cp, folded in pairs:
        delta = folded - cp
        if runs:
            first, count, stride, d = runs[-1]
            last = first + (count - 1) * stride
            step = cp - last
            if d == delta and count < 0xFFFF and (
                (count == 1 and step in (1, 2)) or (count > 1 and step == stride)
            ):
                runs[-1] = [first, count + 1, step, d]
                continue
        runs.append([cp, 1, 1, delta])
    return runs


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pairs = read_mappings(sys.argv[1])
    if len(pairs) < 1000:
        sys.exit("make_case_fold.py: %s holds only %d mappings" % (sys.argv[1], len(pairs)))
    runs = runs_of(pairs)
    out = [
        "// Written by tools/case_fold/make_case_fold.py from CaseFolding.txt.",
        '#include "base/case_fold.h"',
        "",
        "namespace jx::detail {",
        "",
        "const CaseFoldRun kCaseFoldRuns[] = {",
    ]
    for first, count, stride, delta in runs:
        out.append("    {0x%X, %d, %d, %d}," % (first, count, stride, delta))
    out += [
        "};",
        "const size_t kCaseFoldRunCount = sizeof(kCaseFoldRuns) / sizeof(kCaseFoldRuns[0]);",
        "",
        "} // namespace jx::detail",
        "",
    ]
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
