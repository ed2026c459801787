#!/usr/bin/env bash
# Runs every test suite that starts threads (or drives code that does) under
# ThreadSanitizer: the whole test program of each library whose code or tests
# start threads. The programs run side by side; each one's log is kept in
# the build folder and shown when it fails. The programs are those of
# scripts/tsan-programs.txt; an entry "program:filter" runs only the tests
# its GoogleTest filter names.
#   scripts/run-tsan.sh [build/tsan] [program[:filter]...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/tsan}
shift || true
# One "program[:filter]" a line; '#' starts a comment.
mapfile -t programs < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' scripts/tsan-programs.txt)
[ $# -gt 0 ] && programs=("$@")
supp="$PWD/scripts/tsan.supp"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$supp}
jobs=${JOBS:-$(nproc)}
logs="$dir/tsan-logs"
mkdir -p "$logs"

run() {
  local name=${1%%:*} filter='*'
  [ "$name" != "$1" ] && filter=${1#*:}
  local exe="$dir/bin/$name" log="$logs/$name.log" rc=0 t0=$SECONDS
  if [ -x "$exe" ]; then
    "$exe" --gtest_brief=1 --gtest_filter="$filter" >"$log" 2>&1 || rc=$?
  else
    echo "$1: not built" >"$log" && rc=1
  fi
  echo $((SECONDS - t0)) >"$logs/$name.secs"
  echo $rc >"$logs/$name.rc"
}

start=$SECONDS
for p in "${programs[@]}"; do
  rm -f "$logs/${p%%:*}.rc"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  run "$p" &
done
wait
status=0
for p in "${programs[@]}"; do
  p=${p%%:*}
  if [ "$(cat "$logs/$p.rc" 2>/dev/null)" = 0 ]; then
    echo "tsan: $p passed ($(grep -o 'PASSED  \] [0-9]*' "$logs/$p.log" | grep -o '[0-9]*$' || echo 0) tests, $(cat "$logs/$p.secs") s)"
  else
    status=1
    echo "tsan: $p FAILED, log $logs/$p.log:"
    tail -n 60 "$logs/$p.log"
  fi
done
echo "tsan: ${#programs[@]} programs in $((SECONDS - start)) s"
exit $status
