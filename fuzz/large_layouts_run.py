#!/usr/bin/env python3
"""Runs the layouts fuzz target over the large hostile documents, each near
the 4 MiB a layouts file may hold, under the target's memory limit.

    large_layouts_run.py FUZZER RSS_LIMIT_MB [RUNS]

The documents (made here, too large to keep in the tree): a quarter million
empty sets; sets of 130,000 distinct window type names, a few large ones or
the most sets a document keeps; and the most sets of one registered type.
libFuzzer runs each RUNS times (by default 3, which fills the sanitizer's
quarantine) and ends with an error when the process's resident memory
passes the limit; this script ends with libFuzzer's status.
"""
import os
import subprocess
import sys
import tempfile

LIMIT_BYTES = 4 << 20


def cut(text, size):
    """The text up to its last whole line within size bytes."""
    return text[: text.rfind("\n", 0, size - 1) + 1]


def empty_sets(size):
    lines = ["layouts\n"]
    total, i = len(lines[0]), 0
    while total < size:
        line = "\twindow_layout %d\n" % i
        lines.append(line)
        total += len(line)
        i += 1
    return cut("".join(lines), size)


def window_sets(size, per_set, distinct):
    lines = ["layouts\n"]
    total, k, s = len(lines[0]), 0, 0
    while total < size:
        head = "\twindow_layout S%d\n\t\titem DockContainer\n\t\t\titem DockContainerMain\n" % s
        lines.append(head)
        total += len(head)
        for _ in range(per_set):
            if total >= size:
                break
            name = "N%d" % k if distinct else "WindowA"
            line = "\t\t\t\titem Window\n\t\t\t\t\tid %s\n" % name
            lines.append(line)
            total += len(line)
            k += 1
        s += 1
    return cut("".join(lines), size)


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    fuzzer, limit = sys.argv[1], sys.argv[2]
    runs = sys.argv[3] if len(sys.argv) > 3 else "3"
    documents = {
        "empty_sets": empty_sets(LIMIT_BYTES),
        "many_window_names": window_sets(LIMIT_BYTES, 1000, True),
        "many_window_names_in_the_most_sets": window_sets(LIMIT_BYTES, 126, True),
        "one_type_in_the_most_sets": window_sets(LIMIT_BYTES, 110, False),
    }
    with tempfile.TemporaryDirectory(prefix="kmo-large-layouts-") as folder:
        paths = []
        for name, text in documents.items():
            path = os.path.join(folder, name)
            with open(path, "w", encoding="ascii") as out:
                out.write(text)
            paths.append(path)
        command = [fuzzer, "-rss_limit_mb=" + limit, "-runs=" + runs] + paths
        print(" ".join(command), flush=True)
        return subprocess.call(command)


if __name__ == "__main__":
    sys.exit(main())
