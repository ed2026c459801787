#!/usr/bin/env python3
"""Runs a built tree's whole ctest N times on a loaded machine and counts
the failures of each test, so a test that fails once in a while is found
before it lands.

The load is the script's own: busy loops (one process each) that run for
as long as the repeats do, at the tests' own priority unless told
otherwise. Each failing test's output is kept per run under
<tree>/flaky-hunt/run-<i>/.

    scripts/flaky-hunt.py [--tree build/fuzz] [-n 10] [--load 7] [-j 15]
                          [--load-nice 0] [-- ctest arguments, e.g. -R Idle]

Prints each run's failures as it ends and at the end each failing test with
its count ("3/10 Name"); exits 1 when any run failed."""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    # The tree `make test` runs where clang is installed (the debug tree
    # where only g++ is).
    p.add_argument("--tree", default="build/fuzz", help="the built tree whose ctest runs (build/fuzz)")
    p.add_argument("-n", "--runs", type=int, default=10, help="how many whole ctest runs (10)")
    p.add_argument("--load", type=int, default=max(1, (os.cpu_count() or 2) // 2),
                   help="busy loops kept running meanwhile (half the cores; 0: none)")
    p.add_argument("--load-nice", type=int, default=0, help="niceness of the busy loops (0)")
    p.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1, help="ctest -j (every core)")
    p.add_argument("--timeout", type=int, default=600, help="ctest's time limit per test in seconds (600)")
    p.add_argument("ctest_args", nargs=argparse.REMAINDER, help="after --: more ctest arguments")
    args = p.parse_args()
    if args.ctest_args and args.ctest_args[0] == "--":
        args.ctest_args = args.ctest_args[1:]
    if args.runs < 1 or args.load < 0 or args.jobs < 1:
        p.error("runs and jobs must be at least 1, load at least 0")
    return args


# The ctest of the run in progress, ended with the busy loops on a signal.
RUNNING = []


def start_load(count, niceness):
    """Busy loops, each in a process group of its own so it ends with us."""
    loops = []
    for _ in range(count):
        loops.append(subprocess.Popen(
            [sys.executable, "-c", "import os\nos.nice(%d)\nwhile True: pass" % niceness],
            stdin=subprocess.DEVNULL, start_new_session=True))
    return loops


def stop_load(loops):
    for proc in RUNNING:
        if proc.poll() is None:
            proc.terminate()
    for proc in loops:
        if proc.poll() is None:
            proc.kill()
    for proc in loops:
        proc.wait()


def failures_of(junit_path):
    """(name, output) of each test the JUnit file marks failed or errored."""
    if not os.path.exists(junit_path):
        return None
    failed = []
    for case in ET.parse(junit_path).getroot().iter("testcase"):
        status = case.get("status", "")
        if status in ("run", "notrun", "disabled"):
            continue
        if status == "fail" or case.find("failure") is not None or case.find("error") is not None:
            out = case.find("system-out")
            failed.append((case.get("name", "?"), out.text if out is not None and out.text else ""))
    return failed


def safe_name(name):
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", name)[:150]


def run_once(args, index, logs):
    junit = os.path.join(logs, "run-%d.xml" % index)
    cmd = ["ctest", "--test-dir", args.tree, "-j", str(args.jobs), "--timeout", str(args.timeout),
           "--output-junit", os.path.abspath(junit)] + args.ctest_args
    started = time.monotonic()
    with open(os.path.join(logs, "run-%d.log" % index), "w") as log:
        RUNNING.append(subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT))
        rc = RUNNING[-1].wait()
        RUNNING.pop()
    seconds = time.monotonic() - started
    failed = failures_of(junit)
    if failed is None:
        # ctest itself failed (no tests, a broken tree): report it as such.
        failed = [("<ctest exited %d without a report>" % rc, "")]
    elif rc != 0 and not failed:
        failed = [("<ctest exited %d>" % rc, "")]
    folder = os.path.join(logs, "run-%d" % index)
    for name, output in failed:
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, safe_name(name) + ".log"), "w") as f:
            f.write(output)
    return failed, seconds


def main():
    args = parse_args()
    if not os.path.exists(os.path.join(args.tree, "CTestTestfile.cmake")):
        sys.exit("flaky-hunt: %s is no built tree (no CTestTestfile.cmake)" % args.tree)
    logs = os.path.join(args.tree, "flaky-hunt")
    shutil.rmtree(logs, ignore_errors=True)
    os.makedirs(logs)
    loops = start_load(args.load, args.load_nice)
    # A signal ends the busy loops too.
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda *_: (stop_load(loops), sys.exit(130)))
    counts = {}
    try:
        print("flaky-hunt: %d runs of ctest -j %d in %s under %d busy loops" %
              (args.runs, args.jobs, args.tree, args.load), flush=True)
        for i in range(1, args.runs + 1):
            failed, seconds = run_once(args, i, logs)
            names = [name for name, _ in failed]
            for name in names:
                counts[name] = counts.get(name, 0) + 1
            load = os.getloadavg()[0]
            print("run %d/%d: %s in %.0f s (load %.1f)" %
                  (i, args.runs, ("%d failed: %s" % (len(names), ", ".join(names))) if names else "green",
                   seconds, load), flush=True)
    finally:
        stop_load(loops)
    if not counts:
        print("flaky-hunt: every run green (%d of %d)" % (args.runs, args.runs))
        return 0
    print("flaky-hunt: failing tests (runs failed / runs), logs in %s:" % logs)
    for name, n in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])):
        print("  %d/%d %s" % (n, args.runs, name))
    return 1


if __name__ == "__main__":
    sys.exit(main())
