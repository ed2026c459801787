#!/usr/bin/env bash
# Runs each real-host test N times in a row and counts the runs that passed,
# failed and were skipped, for telling a test that fails now and then from
# one that holds. The output of every run that did not pass is kept in
# LOGS/<test>-<run>.log.
#   repeat.sh [BUILD] [N] [TESTS] [LOGS]
# BUILD: a tree built without sanitizers, with the bundle, bin/ostrel_render
# and the panel's art (build/release); N: runs per test (20); TESTS: some of
# "scanner session editor_gui editor_gui_144 control" ("control": the
# session's host steps with the host's own instrument; editor_gui_144: the
# GUI test at Xft.dpi 144), all but control by default; LOGS: a
# folder (a new temporary one). The tests run from this script's folder, so
# a copy of it keeps a long run apart from edits. Exits 1 when a run failed.
set -uo pipefail
build=$(cd "${1:-build/release}" && pwd) runs=${2:-20} tests=${3:-scanner session editor_gui editor_gui_144} logs=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
installer=$here/../../module/install_bundle.cmake
[ -f "$installer" ] || installer=$here/install_bundle.cmake
[ -n "$logs" ] || logs=$(mktemp -d)
mkdir -p "$logs"
bundle=$build/KMOstrel.vst3 render=$build/bin/ostrel_render
command_of() {
  case $1 in
  scanner) echo bash "$here/scanner_test.sh" "$bundle" "$installer" ;;
  session) echo bash "$here/session_test.sh" "$bundle" "$installer" "$render" ;;
  control) echo bash "$here/session_test.sh" "$bundle" "$installer" "$render" control ;;
  editor_gui) echo bash "$here/editor_gui_test.sh" "$bundle" "$installer" "$logs/artefacts" ;;
  editor_gui_144) echo env KMO_HOST_DPI=144 bash "$here/editor_gui_test.sh" "$bundle" "$installer" "$logs/artefacts" ;;
  *) return 1 ;;
  esac
}
failed_any=0
for t in $tests; do
  cmd=$(command_of "$t") || { echo "no host test $t"; exit 1; }
  pass=0 fail=0 skip=0 start=$SECONDS
  for k in $(seq 1 "$runs"); do
    out=$($cmd 2>&1)
    status=$?
    if [ $status = 77 ]; then
      skip=$((skip + 1))
      echo "$out" >"$logs/$t-$k.log"
    elif [ $status != 0 ]; then
      fail=$((fail + 1))
      echo "$out" >"$logs/$t-$k.log"
      echo "$t run $k failed: $logs/$t-$k.log"
    else
      pass=$((pass + 1))
    fi
  done
  echo "$t: $pass passed, $fail failed, $skip skipped of $runs in $((SECONDS - start)) s"
  [ $fail = 0 ] || failed_any=1
done
exit $failed_any
