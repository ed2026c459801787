#!/usr/bin/env python3
"""Keeps the library order: no library includes or links one above it.

The order is the one list of the root CMakeLists.txt, KMO_SUBDIRS, lowest
first. A file belongs to the longest entry of the list that holds it (a
folder without a CMakeLists.txt of its own is part of the library around
it); a benchmark under bench/<library path>/ belongs to that library. Each
quoted #include that names a file of the tree, and each kmo_* target a
folder's CMake files name as a dependency, must belong to the same library
or to one earlier in the list. Tests (files under a tests/ folder) and
benchmarks may also include the test-support libraries under testing/.
Every offence is printed as

    file:line: includes X (library Y above Z)
    file:line: links X (library Y above Z)

and the exit status is 1 when there is any, 0 otherwise (2: no list).

Usage: check_layers.py [SOURCE_ROOT]   (default: the folder above scripts/)
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc')
SKIPPED_FOLDERS = {'.git', 'build', 'corpus', 'fixtures', 'node_modules'}
TEST_SUPPORT = 'testing'


def read_library_order(root):
    """The KMO_SUBDIRS entries of the root CMakeLists.txt, in order."""
    with open(os.path.join(root, 'CMakeLists.txt'), encoding='utf-8') as f:
        text = f.read()
    m = re.search(r'set\(\s*KMO_SUBDIRS\s+([^)]*)\)', text)
    if not m:
        print('check_layers: no set(KMO_SUBDIRS ...) in the root CMakeLists.txt', file=sys.stderr)
        sys.exit(2)
    words = re.sub(r'#[^\n]*', '', m.group(1)).split()
    return [w.strip('/') for w in words]


class Layers:
    def __init__(self, root, order):
        self.root = root
        self.order = order
        self.rank = {d: i for i, d in enumerate(order)}
        self.by_length = sorted(order, key=len, reverse=True)
        self.targets = {}

    def library_of(self, path):
        """The list entry a source-root relative path belongs to, or None."""
        if path.startswith('bench/'):
            path = path[len('bench/'):]
        for d in self.by_length:
            if path == d or path.startswith(d + '/'):
                return d
        return None

    def above(self, target, source):
        return self.rank[target] > self.rank[source]


def is_test_file(path):
    return path.startswith('bench/') or '/tests/' in '/' + path


def source_files(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders if s not in SKIPPED_FOLDERS)
        for name in sorted(files):
            path = os.path.relpath(os.path.join(folder, name), root)
            yield path.replace(os.sep, '/'), name


def resolve_include(root, including, name):
    """The tree file an #include "name" reaches (its own folder first, then the root)."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    for candidate in (beside, os.path.normpath(name)):
        if not candidate.startswith('..') and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, '/')
    return None


def check_includes(layers, path):
    source = layers.library_of(path)
    if source is None:
        return []
    test = is_test_file(path)
    found = []
    with open(os.path.join(layers.root, path), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
            if not m:
                continue
            reached = resolve_include(layers.root, path, m.group(1))
            target = layers.library_of(reached) if reached else None
            if target is None or target == source:
                continue
            if test and target.split('/')[0] == TEST_SUPPORT:
                continue
            if layers.above(target, source):
                found.append(f'{path}:{number}: includes {m.group(1)} (library {target} above {source})')
    return found


DEPENDENCY_CALLS = ('kmo_folder', 'kmo_library', 'kmo_test', 'kmo_bench', 'kmo_fuzz', 'target_link_libraries')
DEFINING_CALLS = ('kmo_folder', 'kmo_library', 'add_library')


def cmake_calls(text):
    """(call name, first line, argument words) of every call in a CMake text."""
    text = re.sub(r'#[^\n]*', '', text)
    for m in re.finditer(r'\b([A-Za-z_][A-Za-z0-9_]*)\s*\(', text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {'(': 1, ')': -1}.get(text[i], 0)
            i += 1
        line = text.count('\n', 0, m.start()) + 1
        yield m.group(1), line, text[m.end():i - 1].split()


def cmake_files(root, layers):
    for path, name in source_files(root):
        if name == 'CMakeLists.txt' or name.endswith('.cmake'):
            if path != 'CMakeLists.txt' and layers.library_of(path):
                yield path


def read_targets(layers, files):
    for path in files:
        with open(os.path.join(layers.root, path), encoding='utf-8') as f:
            for call, _, words in cmake_calls(f.read()):
                if call in DEFINING_CALLS and words and words[0].startswith('kmo_'):
                    layers.targets.setdefault(words[0], layers.library_of(path))


def check_links(layers, path):
    source = layers.library_of(path)
    found = []
    with open(os.path.join(layers.root, path), encoding='utf-8') as f:
        for call, line, words in cmake_calls(f.read()):
            if call not in DEPENDENCY_CALLS:
                continue
            test_words = call in ('kmo_test', 'kmo_bench')
            in_test_libs = False
            for w in words[1:]:
                if w in ('TEST_LIBS',):
                    in_test_libs = True
                target = layers.targets.get(w)
                if target is None or target == source:
                    continue
                if (test_words or in_test_libs) and target.split('/')[0] == TEST_SUPPORT:
                    continue
                if layers.above(target, source):
                    found.append(f'{path}:{line}: links {w} (library {target} above {source})')
    return found


def check(root):
    layers = Layers(root, read_library_order(root))
    found = []
    for path, name in source_files(root):
        if name.endswith(SOURCE_SUFFIXES):
            found += check_includes(layers, path)
    files = list(cmake_files(root, layers))
    read_targets(layers, files)
    for path in files:
        found += check_links(layers, path)
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = check(os.path.abspath(root))
    for line in found:
        print(line)
    if found:
        print(f'check_layers: {len(found)} offence(s) against the library order', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
