#!/usr/bin/env python3
"""The batching of test sources over small sources made for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'unity_groups.py')

HEAD = '#include <gtest/gtest.h>\n#include <vector>\n'

# Each case: the sources of one program, and the pairs that must not share
# a batch (by index), or None where every source may.
CASES = {
    'unrelated helpers share': (
        [HEAD + 'namespace qv { namespace { int twice(int x) { return 2 * x; } } TEST(A, B) { twice(1); } }',
         HEAD + 'namespace qv { namespace { int thrice(int x) { return 3 * x; } } TEST(C, D) { thrice(1); } }'],
        None),
    'an overload of another signature': (
        [HEAD + 'namespace qv { namespace { int scale(double x) { return int(x); } } }',
         HEAD + 'namespace qv { namespace { int scale(int x) { return x; } } TEST(C, D) { scale(1); } }'],
        [(0, 1)]),
    'a name the sibling finds elsewhere': (
        [HEAD + 'namespace qv { namespace { void draw(int) {} } }',
         HEAD + 'TEST(C, D) { qv::Widget w; draw(w); }'],
        [(0, 1)]),
    'a member of the same name is no clash': (
        [HEAD + 'namespace { constexpr int kRate = 48000; }\nTEST(A, B) { EXPECT_EQ(kRate, 48000); }',
         HEAD + 'TEST(C, D) { Settings s; EXPECT_EQ(s.kRate, 1); }'],
        None),
    'a fixture, a constant list and an enumerator': (
        [HEAD + 'namespace { class Panel : public ::testing::Test {}; }',
         HEAD + 'namespace { const int kA = 1, kB = 2; enum Mode { Off, On }; }',
         HEAD + 'TEST(C, D) { Panel* p = nullptr; (void)p; }',
         HEAD + 'TEST(E, F) { int m = On; (void)m; }',
         HEAD + 'TEST(G, H) { int b = kB; (void)b; }',
         HEAD + 'TEST(I, J) { ::testing::Test* t = nullptr; (void)t; }'],
        [(0, 2), (1, 3), (1, 4)]),
    'a using-directive of its own': (
        [HEAD + 'using namespace qv;\nTEST(A, B) {}',
         HEAD + 'TEST(C, D) {}',
         HEAD + 'using namespace qv;\nTEST(E, F) {}'],
        [(0, 1), (1, 2)]),
    'a macro before an include, or left defined': (
        [HEAD + '#define KMO_FAKE_CLOCK 1\n#include "base/clock.h"\nTEST(A, B) {}',
         HEAD + '#define CHECK_ROW(r) EXPECT_TRUE(r)\nTEST(C, D) { CHECK_ROW(true); }',
         HEAD + '#define CHECK_COL(c) EXPECT_TRUE(c)\nTEST(E, F) { CHECK_COL(true); }\n#undef CHECK_COL\n',
         HEAD + 'TEST(G, H) {}'],
        [(0, 2), (0, 3), (1, 2), (1, 3)]),
    'a matcher and an alias': (
        [HEAD + 'namespace { MATCHER_P(HasRow, r, "") { return arg.row == r; } using Rows = std::vector<int>; }',
         HEAD + 'TEST(C, D) { EXPECT_THAT(x, HasRow(1)); }',
         HEAD + 'TEST(E, F) { Rows r; }'],
        [(0, 1), (0, 2)]),
    'an operator found through its types': (
        [HEAD + 'namespace qv { bool operator==(const Rect& a, const Rect& b) { return a.x == b.x; } }',
         HEAD + 'TEST(C, D) { EXPECT_EQ(qv::Rect{}, qv::Rect{}); }'],
        [(0, 1)]),
    'a header found nowhere': (
        [HEAD + '#include "missing/widget.h"\nTEST(A, B) {}',
         HEAD + 'TEST(C, D) {}'],
        [(0, 1)]),
    'a string or a comment is no mention': (
        [HEAD + 'namespace { int level() { return 1; } }',
         HEAD + '// level of the meter\nTEST(C, D) { EXPECT_STREQ("level", "level"); }'],
        None),
}


def batches(sources, headers=None):
    """The group of each source (None: alone) for one program of SOURCES;
    HEADERS maps paths under the sources' folder to texts, which the script
    finds through --root."""
    with tempfile.TemporaryDirectory() as d:
        for name, text in (headers or {}).items():
            os.makedirs(os.path.dirname(os.path.join(d, name)), exist_ok=True)
            with open(os.path.join(d, name), 'w') as f:
                f.write(text)
        paths = []
        for n, text in enumerate(sources):
            path = os.path.join(d, f's{n}_test.cpp')
            with open(path, 'w') as f:
                f.write(text)
            paths.append(path)
        listing = os.path.join(d, 'sources.txt')
        with open(listing, 'w') as f:
            f.writelines(f'prog\t{p}\n' for p in paths)
        out = os.path.join(d, 'groups.txt')
        root = ['--root', d] if headers else []
        subprocess.run([sys.executable, SCRIPT] + root + [listing, out], check=True)
        groups = {}
        with open(out) as f:
            for line in f:
                _, path, group = line.rstrip('\n').split('\t')
                groups[path] = group
        return [groups.get(p) for p in paths]


class UnityGroupsTest(unittest.TestCase):
    def test_cases(self):
        for name, (sources, apart) in CASES.items():
            with self.subTest(name):
                got = batches(sources)
                for a, b in apart or []:
                    self.assertFalse(got[a] is not None and got[a] == got[b],
                                     f'sources {a} and {b} share a batch: {got}')
                if apart is None:
                    self.assertIsNotNone(got[0], got)
                    self.assertEqual(len(set(got)), 1, got)

    def test_batches_hold_at_most_size(self):
        sources = [HEAD + f'TEST(S{n}, T) {{}}' for n in range(19)]
        got = batches(sources)
        self.assertNotIn(None, got)
        sizes = sorted(got.count(g) for g in set(got))
        self.assertEqual(sizes, [3, 8, 8])

    def test_macros_of_system_headers_end_a_batch(self):
        # The X11 header comes in through a header of the tree: no source
        # after the one that includes it joins its batch.
        got = batches([HEAD + 'TEST(A, B) {}', HEAD + '#include "support/display.h"\nTEST(C, D) {}',
                       HEAD + 'TEST(E, F) {}', HEAD + 'TEST(G, H) {}'],
                      {'support/display.h': '#pragma once\n#include <X11/Xlib.h>\n'})
        self.assertIsNotNone(got[0], got)
        self.assertEqual(got[0], got[1], got)
        self.assertNotIn(got[1], (got[2], got[3]), got)
        self.assertIsNotNone(got[2], got)

    def test_headers_a_source_brings_in_after_a_sibling(self):
        # A header first included by the later source is read after the
        # earlier one's helpers; one both include was read before them.
        painter = {'support/painter.h': '#pragma once\nnamespace qv { inline void paint(int x) { draw(x); } }\n'}
        helper = HEAD + 'namespace qv { namespace { void draw(long) {} } }\n'
        user = HEAD + '#include "support/painter.h"\nTEST(C, D) {}'
        for first, apart in ((helper, True), ('#include "support/painter.h"\n' + helper, False)):
            got = batches((first, user), painter)
            self.assertEqual(sum(g is not None for g in got), 0 if apart else 2, first)

    def test_a_source_of_two_programs_stays_alone(self):
        with tempfile.TemporaryDirectory() as d:
            paths = []
            for n in range(3):
                paths.append(os.path.join(d, f's{n}.cpp'))
                with open(paths[-1], 'w') as f:
                    f.write(HEAD + f'TEST(S{n}, T) {{}}')
            listing = os.path.join(d, 'sources.txt')
            with open(listing, 'w') as f:
                f.write(f'one\t{paths[0]}\none\t{paths[1]}\none\t{paths[2]}\ntwo\t{paths[0]}\n')
            out = os.path.join(d, 'groups.txt')
            subprocess.run([sys.executable, SCRIPT, listing, out], check=True)
            with open(out) as f:
                grouped = [line.split('\t')[1] for line in f]
            self.assertEqual(sorted(grouped), sorted(paths[1:]))


if __name__ == '__main__':
    unittest.main()
