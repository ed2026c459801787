#!/usr/bin/env bash
# A real host plays the instrument: a headless session of the Debian ardour
# package on its built-in "None (Dummy)" back end (no sound server: a run
# shares nothing with other runs) loads KM-Ostrel on a MIDI track, loads
# the factory program "11 Strings" through the host's own preset call (a
# host that holds its lock there and takes it again in restartComponent
# hung here while the plug-in called back inside that call), changes two
# parameters, holds note 57 and exports the audio, whose fundamental must
# be the one the runtime renders offline for the same note and settings,
# within 1 %, and which must not be silent. The session is saved, closed
# and reopened: the host reports the same preset, every value the host
# holds and the whole plug-in state (parameters, program, controller
# assignments) come back, and the note exported again is the same note:
# its fundamental within 1 % and its level within 1.5 dB of the first
# export's (not the same samples: the LFO and the tone generators run
# freely while the host idles, for as long as it idles).
# Every host run has a time limit; a failed one prints the host's last
# lines and, after a timeout or a signal, every thread's stack. Everything
# happens in a temporary HOME.
#   session_test.sh BUNDLE INSTALLER RENDER [control]
# "control" runs the same host steps with the host's own instrument in the
# plug-in's place and checks only that the host completes them.
set -uo pipefail
bundle=$1 installer=$2 render=${3:-} control=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/host_lib.sh"
skip() { echo "skipped: $*"; exit 77; }
lua=$(command -v ardour7-lua || command -v ardour8-lua || true)
scanner=$(ls /usr/lib/ardour*/ardour-vst3-scanner 2>/dev/null | head -n1)
[ -n "$lua" ] && [ -n "$scanner" ] || skip "no ardour7-lua or VST3 scanner (the Debian package ardour is not installed)"
ls /usr/lib/ardour*/backends/libdummy_audiobackend.so >/dev/null 2>&1 || skip "the host has no dummy back end"
command -v python3 >/dev/null || skip "no python3 for the analysis"
[ -f "$bundle/Contents/x86_64-linux/KMOstrel.so" ] || skip "no bundle built without sanitizers at $bundle"
[ -n "$render" ] && [ -x "$render" ] || skip "no ostrel_render for the offline reference (benchmarks not built)"

home=$(mktemp -d)
cleanup() { [ -n "${KMO_KEEP_HOME:-}" ] || rm -rf "$home"; }
trap cleanup EXIT
export HOME=$home XDG_CACHE_HOME=$home/.cache XDG_CONFIG_HOME=$home/.config
host_install_and_scan "$bundle" "$installer" "$scanner" || { echo "install or scan failed"; exit 1; }
lua_dir=$(ls -d /usr/share/ardour*/ 2>/dev/null | head -n1)
mkdir -p "$home/.config/$(basename "$lua_dir")/scripts"
cp "$here/kmo_held_note.lua" "$home/.config/$(basename "$lua_dir")/scripts/"
mkdir -p "$home/.config/$(basename "$lua_dir")/export"
cp "$here/float_wav.preset" "$home/.config/$(basename "$lua_dir")/export/"

session=$home/session
# host_step LOG MODE...: one run of the session script, past the host's
# own aborts (host_lib.sh); a new session starts from an empty folder.
drop_session() { rm -rf "$session"; }
host_step() {
  local log=$1 clean=true
  shift
  [ "$1" = create ] && clean=drop_session
  host_run_past_host_aborts 3 $clean 120 "$log" "$lua" "$here/session.lua" "$session" "$@"
}
host_step "$home/create.log" create $control ||
  { echo "the session run failed"; exit 1; }
grep -v '^HOST' "$home/create.log"
wav=$session/out/held.wav
[ -f "$wav" ] || { echo "no exported audio"; exit 1; }
# The note exported before saving and after reopening: the same pitch
# within 1 % and the same level within 1.5 dB.
same_exports() {
  local f_a rms_a f_b rms_b
  read -r f_a rms_a < <(python3 "$here/pitch.py" "$session/out/held.wav" --skip 0.5)
  read -r f_b rms_b < <(python3 "$here/pitch.py" "$session/out/reopened.wav" --skip 0.5)
  echo "before saving: $f_a Hz rms $rms_a; after reopening: $f_b Hz rms $rms_b"
  python3 -c "import math, sys; fa, ra, fb, rb = map(float, sys.argv[1:]); \
sys.exit(0 if abs(fa - fb) <= 0.01 * fa and ra > 0 and rb > 0 and abs(20 * math.log10(rb / ra)) <= 1.5 else 1)" \
    "$f_a" "$rms_a" "$f_b" "$rms_b" ||
    { echo "the export after reopening is not the note exported before saving"; exit 1; }
}
if [ -n "$control" ]; then
  host_step "$home/reopen.log" reopen control ||
    { echo "reopening failed"; exit 1; }
  same_exports
  echo "the host played, saved and reopened its own instrument"
  exit 0
fi
grep -qx 'ENGINE Dummy 48000 512' "$home/create.log" || { echo "the host ran on another back end"; exit 1; }
"$render" --rate 48000 --seconds 1.5 --program 11 --set "Lfo Rate=0.7" --set "Voice 1 Level=0.25" \
  --note 57:0:1.5 --out "$home/reference.wav" >/dev/null || exit 1
read -r f_host rms_host < <(python3 "$here/pitch.py" "$wav" --skip 0.5)
read -r f_ref rms_ref < <(python3 "$here/pitch.py" "$home/reference.wav" --skip 0.5)
echo "host: $f_host Hz rms $rms_host; offline: $f_ref Hz rms $rms_ref"
python3 -c "import sys; h, r, a = map(float, sys.argv[1:]); sys.exit(0 if abs(h - r) <= 0.01 * r and a > 0.01 else 1)" \
  "$f_host" "$f_ref" "$rms_host" || { echo "the exported note is not the instrument's"; exit 1; }

host_step "$home/reopen.log" reopen || { echo "reopening failed"; exit 1; }
grep -v '^HOST' "$home/reopen.log"
same_exports
preset=$(grep '^PRESET' "$home/create.log")
[ "$preset" = "PRESET 11 Strings (Скрипки)" ] || { echo "the host's preset is [$preset]"; exit 1; }
[ "$(grep '^PRESET' "$home/reopen.log")" = "$preset" ] || { echo "the reopened session has another preset"; exit 1; }
before=$(grep '^VALUE' "$home/create.log")
after=$(grep '^VALUE' "$home/reopen.log")
[ -n "$before" ] && [ "$before" = "$after" ] || { echo "parameter values differ: [$before] [$after]"; exit 1; }
before=$(grep '^HOST' "$home/create.log")
after=$(grep '^HOST' "$home/reopen.log")
[ "$(echo "$before" | wc -l)" -ge 43 ] && [ "$before" = "$after" ] ||
  { echo "the host's values differ after reopening"; diff <(echo "$before") <(echo "$after"); exit 1; }
saved=$(python3 "$here/session_check.py" "$session/kmo.ardour") || exit 1
restored=$(python3 "$here/session_check.py" "$session/reopened.ardour") || exit 1
grep -qx 'program 11' <<<"$saved" || { echo "the saved state holds no program 11"; exit 1; }
[ "$saved" = "$restored" ] || { echo "the reopened plug-in state differs"; diff <(echo "$saved") <(echo "$restored"); exit 1; }
echo "the session played, saved and restored KM-Ostrel"
