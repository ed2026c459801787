#!/usr/bin/env python3
"""Times the whole check (.ci/run) the way a new machine runs it.

Clones the repository (at REF, HEAD by default) into a new folder, points
ccache at a folder of its own (empty unless --ccache names one that a
previous run filled), pins the run to the given cores with JOBS set to
their number, and prints each step's minutes and CPU-seconds, the test
step's parts, the whole run's CPU-seconds and the test tree's size.

  scripts/measure-ci.py [--cores 0-7] [--ref HEAD] [--ccache DIR]
                        [--work DIR] [--keep] [--log FILE]

A warm run: run once with --ccache DIR, then again with the same DIR.
"""
import argparse
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

STEP = re.compile(r"^== ci: (.*) \(at \S+, cpu (\d+)s\)$")
# Parts of `make test`, told apart by the commands make echoes.
PARTS = [
    ("test configure", re.compile(r"^cmake --preset (debug|fuzz)$")),
    ("test build", re.compile(r"^cmake --build --preset (debug|fuzz)")),
    ("ctest", re.compile(r"^ctest --preset (debug|fuzz)")),
]


def core_count(spec):
    n = 0
    for part in spec.split(","):
        lo, _, hi = part.partition("-")
        n += int(hi or lo) - int(lo) + 1
    return n


def run(args):
    src = subprocess.check_output(["git", "rev-parse", "--show-toplevel"], text=True).strip()
    work = args.work or tempfile.mkdtemp(prefix="kmo-ci-measure-")
    clone = os.path.join(work, "clone")
    subprocess.check_call(["git", "clone", "-q", src, clone])
    subprocess.check_call(["git", "-C", clone, "checkout", "-q", args.ref])
    cache = args.ccache or os.path.join(work, "ccache")
    os.makedirs(cache, exist_ok=True)
    env = dict(os.environ, CCACHE_DIR=cache, JOBS=str(core_count(args.cores)), CI="true")
    env.pop("CCACHE_CONFIGPATH", None)
    # The cache's counts from zero, so the report says what this run hit.
    subprocess.run(["ccache", "-z"], env=env, stdout=subprocess.DEVNULL, check=False)
    log = open(args.log or os.path.join(work, "ci.log"), "w")
    t0 = time.monotonic()
    steps, parts = [], []
    proc = subprocess.Popen(["taskset", "-c", args.cores, "bash", ".ci/run"], cwd=clone, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            errors="replace")
    for line in proc.stdout:
        now = time.monotonic() - t0
        if log:
            try:
                log.write(f"[{now:8.1f}] {line}")
            except OSError as e:
                # A full disk ends the log, not the measurement.
                print(f"[{now / 60:5.1f} min] the log stops here: {e}", flush=True)
                try:
                    log.close()
                except OSError:
                    pass
                log = None
        line = line.rstrip("\n")
        m = STEP.match(line)
        if m:
            steps.append((m.group(1), now, int(m.group(2))))
            print(f"[{now / 60:5.1f} min] {m.group(1)}", flush=True)
        for name, pat in PARTS:
            if pat.match(line):
                parts.append((name, now))
    rc = proc.wait()
    total = time.monotonic() - t0
    ru = resource.getrusage(resource.RUSAGE_CHILDREN)
    if log:
        try:
            log.close()
        except OSError:
            pass
    return work, clone, rc, total, ru.ru_utime + ru.ru_stime, steps, parts


def report(rc, total, cpu, steps, parts, tree_size, cores):
    print(f"\ncores {cores}, exit status {rc}, {total / 60:.1f} min, {cpu:.0f} CPU-seconds")
    for (name, t, c), nxt in zip(steps, steps[1:] + [("", total, None)]):
        if name == "end":
            break
        dc = f"{nxt[2] - c:7d}" if nxt[2] is not None else "      ?"
        print(f"  {name:28s} {(nxt[1] - t) / 60:6.1f} min {dc} CPU-s")
    if parts:
        end = next((t for n, t, _ in steps if n == "end"), total)
        print("  parts of the tests step:")
        for (name, t), nxt in zip(parts, parts[1:] + [("", end)]):
            print(f"    {name:26s} {(nxt[1] - t) / 60:6.1f} min")
    print(f"  test tree: {tree_size}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cores", default="0-7")
    ap.add_argument("--ref", default="HEAD")
    ap.add_argument("--ccache")
    ap.add_argument("--work")
    ap.add_argument("--log")
    ap.add_argument("--keep", action="store_true", help="keep the clone and its build trees")
    args = ap.parse_args()
    work, clone, rc, total, cpu, steps, parts = run(args)
    size = "missing"
    # The clang tree where clang is installed, the debug tree otherwise.
    tree = next((t for t in (os.path.join(clone, "build", p) for p in ("fuzz", "debug")) if os.path.isdir(t)), None)
    if tree:
        du = subprocess.run(["du", "-sh", tree], text=True, capture_output=True, check=False)
        size = du.stdout.split()[0] if du.stdout.split() else "unknown"
    report(rc, total, cpu, steps, parts, size, args.cores)
    cache = args.ccache or os.path.join(work, "ccache")
    stats = subprocess.run(["ccache", "-s"], env=dict(os.environ, CCACHE_DIR=cache), text=True,
                           capture_output=True, check=False).stdout
    for line in stats.splitlines():
        if re.match(r"^ *(Hits|Misses|Direct|Preprocessed):", line):
            print(f"  ccache {line.strip()}")
    if not args.keep:
        shutil.rmtree(clone, ignore_errors=True)
    print(f"  log: {args.log or os.path.join(work, 'ci.log')}")
    return rc


if __name__ == "__main__":
    sys.exit(main())
