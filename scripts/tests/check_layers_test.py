#!/usr/bin/env python3
"""The layer check over small trees made for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'check_layers.py')

ROOT_LISTS = """project(Fixture)
set(KMO_SUBDIRS
  base
  testing/env
  low
  low/backend
  high
  app
)
"""

BASE_FILES = {
    'CMakeLists.txt': ROOT_LISTS,
    'base/CMakeLists.txt': 'kmo_folder(kmo_base)\n',
    'base/strings.h': '#pragma once\n',
    'testing/env/CMakeLists.txt': 'kmo_folder(kmo_testing_env DEPS kmo_base)\n',
    'testing/env/env.h': '#include "base/strings.h"\n',
    'low/CMakeLists.txt': 'kmo_folder(kmo_low DEPS kmo_base\n           TEST_LIBS kmo_testing_env)\n',
    'low/low.h': '#pragma once\n#include <vector>\n#include "base/strings.h"\n',
    'low/parts/part.h': '#include "low/low.h"\n#include "missing/elsewhere.h"\n',
    'low/tests/low_test.cpp': '#include "low/low.h"\n#include "testing/env/env.h"\n',
    'low/backend/CMakeLists.txt': 'kmo_folder(kmo_low_backend DEPS kmo_low kmo_base)\n',
    'low/backend/backend.cpp': '#include "low/low.h"\n#include "low/parts/part.h"\n',
    'high/CMakeLists.txt': 'kmo_folder(kmo_high DEPS kmo_low_backend kmo_low kmo_base)\n',
    'high/high.h': '#include "low/backend/backend.h"\n#include "beside.h"\n',
    'high/beside.h': '#pragma once\n',
    'app/CMakeLists.txt': 'kmo_folder(kmo_app DEPS kmo_high kmo_low kmo_base)\n',
    'app/app.h': '#include "high/high.h"\n',
    'bench/low/low_bench.cpp': '#include "low/low.h"\n#include "testing/env/env.h"\n',
    'build/debug/generated.h': '#include "app/app.h"\n',
}


def run_check(changes):
    files = dict(BASE_FILES)
    files.update(changes)
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


class LayerCheck(unittest.TestCase):
    def test_a_tree_in_order_passes(self):
        self.assertEqual(run_check({}), (0, []))

    def test_upward_includes_are_each_reported(self):
        cases = [
            ('low/low.h', '#include "high/high.h"\n', 'low/low.h:1: includes high/high.h (library high above low)'),
            ('low/parts/part.h', '#include "app/app.h"\n',
             'low/parts/part.h:1: includes app/app.h (library app above low)'),
            ('low/low.h', '#pragma once\n#include "low/backend/backend.cpp"\n',
             'low/low.h:2: includes low/backend/backend.cpp (library low/backend above low)'),
            ('low/tests/low_test.cpp', '#include "app/app.h"\n',
             'low/tests/low_test.cpp:1: includes app/app.h (library app above low)'),
            ('base/strings.h', '#include "testing/env/env.h"\n',
             'base/strings.h:1: includes testing/env/env.h (library testing/env above base)'),
            ('bench/low/low_bench.cpp', '#include "high/high.h"\n',
             'bench/low/low_bench.cpp:1: includes high/high.h (library high above low)'),
            ('low/backend/beside.h', '  #  include "../../high/beside.h"\n',
             'low/backend/beside.h:1: includes ../../high/beside.h (library high above low/backend)'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                self.assertEqual(run_check({path: text}), (1, [expected]))

    def test_upward_links_are_each_reported(self):
        cases = [
            ('low/CMakeLists.txt', 'kmo_folder(kmo_low DEPS kmo_high kmo_base)\n',
             'low/CMakeLists.txt:1: links kmo_high (library high above low)'),
            ('low/CMakeLists.txt', '# tests in a whole environment\nkmo_folder(kmo_low DEPS kmo_base\n'
             '           TEST_LIBS kmo_testing_env kmo_app)\n',
             'low/CMakeLists.txt:2: links kmo_app (library app above low)'),
            ('low/backend/extra.cmake', 'kmo_test(backend_more SOURCES t.cpp DEPS kmo_low_backend kmo_high)\n',
             'low/backend/extra.cmake:1: links kmo_high (library high above low/backend)'),
            ('high/CMakeLists.txt', 'kmo_folder(kmo_high DEPS kmo_low)\ntarget_link_libraries(kmo_high\n'
             '  PRIVATE kmo_app)\n', 'high/CMakeLists.txt:2: links kmo_app (library app above high)'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                self.assertEqual(run_check({path: text}), (1, [expected]))

    def test_every_offence_is_listed(self):
        status, lines = run_check({'base/strings.h': '#include "low/low.h"\n#include "app/app.h"\n',
                                   'low/CMakeLists.txt': 'kmo_folder(kmo_low DEPS kmo_app)\n'})
        self.assertEqual(status, 1)
        self.assertEqual(len(lines), 3, lines)

    def test_a_root_without_the_list_is_an_error(self):
        status, _ = run_check({'CMakeLists.txt': 'project(Fixture)\n'})
        self.assertNotIn(status, (0, 1))


if __name__ == '__main__':
    unittest.main()
