#!/usr/bin/env bash
# A real host's VST3 scanner on the installed bundle: it must find one
# class "KM-Ostrel" in the category "Instrument|Synth". The bundle is
# installed into a temporary HOME, never the user's own.
set -uo pipefail
bundle=$1
installer=$2
scanner=$(ls /usr/lib/ardour*/ardour-vst3-scanner 2>/dev/null | head -n1)
if [ -z "$scanner" ]; then
  echo "skipped: no ardour-vst3-scanner (the Debian package ardour is not installed)"
  exit 77
fi
if [ ! -f "$bundle/Contents/x86_64-linux/KMOstrel.so" ]; then
  echo "skipped: no bundle built without sanitizers at $bundle (build the release preset)"
  exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CACHE_HOME=$home/.cache XDG_CONFIG_HOME=$home/.config
VST3_DIR=$home/.vst3 cmake -DBUNDLE="$bundle" -P "$installer" >/dev/null || exit 1
installed=$home/.vst3/KMOstrel.vst3
[ -f "$installed/Contents/x86_64-linux/KMOstrel.so" ] || { echo "install failed"; exit 1; }
libs=$(dirname "$scanner")
out=$(LD_LIBRARY_PATH=$libs timeout 120 "$scanner" -v -f "$installed" 2>&1)
status=$?
echo "$out"
[ $status -eq 0 ] || { echo "scanner failed with $status"; exit 1; }
count=$(grep -c '<VST3Info ' <<<"$out")
[ "$count" = 1 ] || { echo "expected one class, found $count"; exit 1; }
grep -q 'name="KM-Ostrel"' <<<"$out" || { echo "class name missing"; exit 1; }
grep -q 'category="Instrument|Synth"' <<<"$out" || { echo "category missing"; exit 1; }
grep -q 'n_midi_inputs="1"' <<<"$out" || { echo "event input missing"; exit 1; }
VST3_DIR=$home/.vst3 cmake -DACTION=uninstall -P "$installer" >/dev/null
[ ! -e "$installed" ] || { echo "uninstall left the bundle"; exit 1; }
echo "scanner found KM-Ostrel"
