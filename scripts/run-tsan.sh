#!/usr/bin/env bash
# Runs the cross-thread tests of the tsan build. Only the suites that start
# threads are run here; everything else is covered by the debug build.
set -euo pipefail
dir=${1:-build/tsan}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
status=0
run() {
  local exe="$dir/bin/$1" filter=$2
  if [ ! -x "$exe" ]; then echo "tsan: $1 not built"; status=1; return; fi
  echo "== tsan: $1 ($filter)"
  "$exe" --gtest_filter="$filter" --gtest_brief=1 || status=1
}
run kmo_base_tests '*Concurrency*:ThreadPool.*:SubPool.*:Promise.*:RunLoop.*:Thread.*:InotifyWatcherTest.*:FileSystemWatcher.*'
run kmo_text_tests 'GlyphBaking.*:SystemBackEnd.Colour*'
exit $status
