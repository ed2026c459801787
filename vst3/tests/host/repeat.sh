#!/usr/bin/env bash
# Runs each real-host test N times in a row and counts the runs that passed,
# failed and were skipped, for telling a test that fails now and then from
# one that holds. The output of every run that did not pass is kept in
# LOGS/<test>-<run>.log.
#   repeat.sh [BUILD] [N] [TESTS] [LOGS]
# BUILD: a configured build tree (build/release), N: runs per test (20),
# TESTS: the ctest names (every vst3_host test), LOGS: a folder (a new
# temporary one). Exits 1 when any run failed.
set -uo pipefail
build=${1:-build/release} runs=${2:-20} tests=${3:-} logs=${4:-}
[ -n "$tests" ] || tests=$(ctest --test-dir "$build" -N -L vst3-host | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$tests" ] || { echo "no vst3-host tests in $build"; exit 1; }
[ -n "$logs" ] || logs=$(mktemp -d)
mkdir -p "$logs"
failed_any=0
for t in $tests; do
  pass=0 fail=0 skip=0 start=$SECONDS
  for k in $(seq 1 "$runs"); do
    out=$(ctest --test-dir "$build" -R "^${t//./\\.}\$" --output-on-failure 2>&1)
    status=$?
    if [ $status != 0 ]; then
      fail=$((fail + 1))
      echo "$out" >"$logs/$t-$k.log"
      echo "$t run $k failed: $logs/$t-$k.log"
    elif grep -q '\*\*\*Skipped\|Not Run' <<<"$out"; then
      skip=$((skip + 1))
      echo "$out" >"$logs/$t-$k.log"
    else
      pass=$((pass + 1))
    fi
  done
  echo "$t: $pass passed, $fail failed, $skip skipped of $runs in $((SECONDS - start)) s"
  [ $fail = 0 ] || failed_any=1
done
exit $failed_any
