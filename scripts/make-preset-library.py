#!/usr/bin/env python3
"""Writes a user preset library for measuring how the program scales.

    scripts/make-preset-library.py FOLDER COUNT [--banks N] [--template FILE]
        [--meta]

FOLDER is the preset folder (the program's is
$XDG_CONFIG_HOME/KM-Ostrel/presets); it gets COUNT preset files spread over
N bank folders ("Bank 001" ...; 1 puts them all in one bank), each a copy
of the template (a saved .ostrelpreset or state.qva; without one the files
hold a few bytes that list and sort like presets but do not load). With
--meta one preset in four gets tags, a rating or a comment in the metadata
file (.library), as a used library has.
"""
import argparse
import os
import sys

TAGS = ["Bass", "Brass", "Keys", "Lead", "Organ", "Pad", "Strings", "Winds", "FX"]
WORDS = ["Warm", "Bright", "Dark", "Soft", "Hard", "Wide", "Thin", "Fat"]


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("folder")
    ap.add_argument("count", type=int)
    ap.add_argument("--banks", type=int, default=100)
    ap.add_argument("--template")
    ap.add_argument("--meta", action="store_true")
    args = ap.parse_args()
    banks = max(1, args.banks)
    content = b"not a state"
    if args.template:
        with open(args.template, "rb") as f:
            content = f.read()
    meta = ["# preset metadata\n", "tags=" + ",".join(TAGS) + "\n"]
    for i in range(args.count):
        bank = "Bank %03d" % (i % banks) if banks > 1 else "Bank"
        folder = os.path.join(args.folder, bank)
        if i < banks:
            os.makedirs(folder, exist_ok=True)
        name = "%s %s %d" % (WORDS[i % len(WORDS)], TAGS[(i // 8) % len(TAGS)], i)
        with open(os.path.join(folder, name + ".ostrelpreset"), "wb") as f:
            f.write(content)
        if args.meta and i % 4 == 0:
            meta.append("[%s/%s.ostrelpreset]\n" % (bank, name))
            meta.append("tags=%s\n" % TAGS[i % len(TAGS)])
            if i % 8 == 0:
                meta.append("rating=%d\n" % (i % 5 + 1))
            if i % 16 == 0:
                meta.append("comment=made for the scaling runs\n")
    if args.meta:
        with open(os.path.join(args.folder, ".library"), "w") as f:
            f.write("".join(meta))
    return 0


if __name__ == "__main__":
    sys.exit(main())
