#!/usr/bin/env python3
"""The flaky-test hunt over small ctest trees made for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'flaky-hunt.py')


def make_tree(folder, tests):
    with open(os.path.join(folder, 'CTestTestfile.cmake'), 'w') as f:
        for name, command in tests:
            f.write('add_test(%s %s)\n' % (name, ' '.join('"%s"' % word for word in command)))


def hunt(folder, runs, *extra):
    return subprocess.run([sys.executable, SCRIPT, '--tree', folder, '-n', str(runs), '--load', '1', '-j', '2',
                           *extra], capture_output=True, text=True, timeout=120)


class FlakyHuntTest(unittest.TestCase):
    def test_each_failing_test_is_counted_with_its_runs(self):
        with tempfile.TemporaryDirectory() as folder:
            once = os.path.join(folder, 'once')
            make_tree(folder, [
                ('steady', ['true']),
                ('broken', ['sh', '-c', 'echo out of order; exit 1']),
                # Fails the first time only.
                ('flaky', ['sh', '-c', 'test -e %s && exit 0; touch %s; exit 1' % (once, once)]),
            ])
            result = hunt(folder, 3)
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            self.assertIn('  3/3 broken\n', result.stdout)
            self.assertIn('  1/3 flaky\n', result.stdout)
            self.assertNotIn('steady', result.stdout)
            self.assertIn('run 1/3: 2 failed: broken, flaky', result.stdout)
            self.assertIn('run 2/3: 1 failed: broken', result.stdout)
            with open(os.path.join(folder, 'flaky-hunt', 'run-2', 'broken.log')) as log:
                self.assertIn('out of order', log.read())

    def test_ctest_arguments_select_the_tests_and_green_runs_exit_0(self):
        with tempfile.TemporaryDirectory() as folder:
            make_tree(folder, [('steady', ['true']), ('broken', ['false'])])
            result = hunt(folder, 2, '--', '-R', 'steady')
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn('every run green (2 of 2)', result.stdout)

    def test_a_folder_without_tests_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            result = hunt(folder, 1)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn('no built tree', result.stderr)


if __name__ == '__main__':
    unittest.main()
