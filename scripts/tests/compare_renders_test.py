#!/usr/bin/env python3
"""The render comparison over small folders of renders made for each case."""
import array
import math
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'compare-renders.py')

# A second of a half-scale 440 Hz sine at 48 kHz: its energy per sample is 1/8.
SIGNAL = [0.5 * math.sin(2 * math.pi * 440 * n / 48000) for n in range(48000)]


def write(folder, name, samples):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(array.array('f', samples).tobytes())


class CompareRenders(unittest.TestCase):
    def run_case(self, old, new, *extra):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            for name, samples in old.items():
                write(a, name, samples)
            for name, samples in new.items():
                write(b, name, samples)
            return subprocess.run([sys.executable, SCRIPT, a, b, *extra], capture_output=True, text=True)

    def test_identical_renders_pass(self):
        r = self.run_case({'program-00-x1.f32': SIGNAL}, {'program-00-x1.f32': SIGNAL})
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertIn('identical  identical  ok', r.stdout)

    def test_difference_measured_against_the_limit(self):
        # One sample moved by 2^-17 (about -102 dBFS) fails at -120 dB and
        # passes at -100; 2^-21 (about -126 dBFS) passes at -120.
        cases = [(2.0**-17, [], 1), (2.0**-17, ['--limit', '-100'], 0), (2.0**-21, [], 0)]
        for step, extra, status in cases:
            moved = list(SIGNAL)
            moved[100] += step
            r = self.run_case({'program-03-x4.f32': SIGNAL}, {'program-03-x4.f32': moved}, *extra)
            self.assertEqual(r.returncode, status, r.stdout)
            peak = 20 * math.log10(step)
            self.assertIn(f'{peak:9.1f}', r.stdout)

    def test_energy_relative_to_the_signal(self):
        # Every sample moved by 2^-20 (-120.4 dBFS peak): the difference's
        # energy against the sine's (1/8 per sample) is 9 dB higher and fails.
        moved = [v + 2.0**-20 for v in SIGNAL]
        r = self.run_case({'program-01-x1.f32': SIGNAL}, {'program-01-x1.f32': moved})
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn(f'{10 * math.log10(2.0**-40 * 8):9.1f}', r.stdout)

    def test_missing_short_and_non_finite_renders_fail(self):
        cases = [
            ({'program-00-x1.f32': SIGNAL, 'program-00-x4.f32': SIGNAL}, {'program-00-x1.f32': SIGNAL}),
            ({'program-00-x1.f32': SIGNAL}, {'program-00-x1.f32': SIGNAL[:-1]}),
            ({'program-00-x1.f32': SIGNAL}, {'program-00-x1.f32': SIGNAL[:-1] + [math.nan]}),
            ({}, {'program-00-x1.f32': SIGNAL}),
        ]
        for old, new in cases:
            r = self.run_case(old, new)
            self.assertEqual(r.returncode, 1, r.stdout + r.stderr)


if __name__ == '__main__':
    unittest.main()
