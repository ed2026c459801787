#!/usr/bin/env bash
# The plug-in's editor in a real host's GUI. The Debian ardour package's GUI
# program runs under its own Xvfb and opens a session, made by its Lua
# session tool on the "None (Dummy)" back end, with KM-Ostrel on a MIDI track
# and the plug-in's window marked open. In that window:
#   - our editor's child window is there, at a size within the aspect rule,
#     and shows the panel (the probe colours of the panel's art);
#   - a fader dragged on the panel is the value the host saves for its
#     parameter;
#   - the view follows the host's window when that is resized, and the panel
#     keeps its aspect in it (this host does not ask checkSizeConstraint).
# Everything happens in a temporary HOME. A failed run prints the host's
# last lines and every thread's stack of a host that is still running or
# ended by a signal, and keeps its pictures and the host's log in
# ARTEFACTS/editor-gui.
#   editor_gui_test.sh BUNDLE INSTALLER [ARTEFACTS]
set -uo pipefail
bundle=$1 installer=$2 artefacts=${3:-}
dpi=${KMO_HOST_DPI:-96}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/host_lib.sh"
probe() { python3 "$here/xprobe.py" "$@"; }
skip() { echo "skipped: $*"; exit 77; }

gui=$(command -v ardour || true)
lua=$(command -v ardour7-lua || command -v ardour8-lua || true)
scanner=$(ls /usr/lib/ardour*/ardour-vst3-scanner 2>/dev/null | head -n1)
[ -n "$gui" ] && [ -n "$lua" ] && [ -n "$scanner" ] || skip "no ardour GUI, Lua tool or VST3 scanner (the Debian package ardour is not installed)"
ls /usr/lib/ardour*/backends/libdummy_audiobackend.so >/dev/null 2>&1 || skip "the host has no dummy back end"
[ -x /usr/bin/Xvfb ] || skip "no Xvfb"
command -v python3 >/dev/null || skip "no python3 for the X11 probes"
[ -f "$bundle/Contents/x86_64-linux/KMOstrel.so" ] || skip "no bundle built without sanitizers at $bundle"
probes=$(dirname "$bundle")/tools/ostrel_art/art/panel-probes.txt
[ -f "$probes" ] || skip "no panel probes beside the bundle ($probes)"
data_dir=$(ls -d /usr/share/ardour[0-9]* 2>/dev/null | head -n1)
[ -n "$data_dir" ] || skip "no ardour data folder"
config_name=$(basename "$data_dir")

kScreenW=2560 kScreenH=1600
home=$(mktemp -d)
xvfb_pid=''
gui_pid=''
stop() {
  local pid=$1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
cleanup() {
  stop "$gui_pid"
  stop "$xvfb_pid"
  [ -n "${KMO_KEEP_HOME:-}" ] || rm -rf "$home"
}
trap cleanup EXIT
gui_exe=''
# The GUI's threads: attached while it runs, else from its core file.
gui_stacks() {
  if [ -n "$gui_pid" ] && kill -0 "$gui_pid" 2>/dev/null; then
    echo "--- the host's threads"
    host_stacks_of_pid "$gui_pid"
  elif [ -n "$gui_pid" ] && [ -f "$home/core" ] && [ -n "$gui_exe" ]; then
    echo "--- the host's threads when it ended"
    host_stacks_of_core "$gui_exe" "$home/core"
  fi
}
fail() {
  echo "FAILED: $*"
  if [ -n "$artefacts" ]; then
    mkdir -p "$artefacts/editor-gui"
    cp "$home"/*.png "$home/gui.log" "$artefacts/editor-gui/" 2>/dev/null
    [ -n "$xvfb_pid" ] && probe shot 0 0 $kScreenW $kScreenH "$artefacts/editor-gui/screen.png" >/dev/null 2>&1
    echo "pictures and the host's log are in $artefacts/editor-gui"
  fi
  echo "--- the host's last 30 lines"
  tail -n 30 "$home/gui.log" 2>/dev/null
  gui_stacks
  exit 1
}
export HOME=$home XDG_CACHE_HOME=$home/.cache XDG_CONFIG_HOME=$home/.config
host_install_and_scan "$bundle" "$installer" "$scanner" || fail "the install or the host's scan failed"

# The session, with the plug-in's window marked open as the host's GUI
# saves it: the GUI shows that window when it opens the session.
session=$home/session
mkdir -p "$home/tool"
host_run 120 "$home/tool/create.log" "$lua" "$here/editor_session.lua" "$session"
status=$?
read -r _ route_id plugin_id < <(grep '^IDS ' "$home/tool/create.log")
[ $status = 0 ] && [ -n "${plugin_id:-}" ] || fail "the session run failed ($status)"
python3 - "$session/kmo.ardour" "P-$route_id-$plugin_id" <<'EOF' || fail "cannot mark the plug-in's window open"
import os, sys
path, name = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
ui = '<UI><Window name="%s" visible="1" custom-ui="yes"/></UI>' % name
if "<Extra>" in text:
    text = text.replace("<Extra>", "<Extra>" + ui, 1)
else:
    text = text.replace("</Session>", "<Extra>" + ui + "</Extra>\n</Session>", 1)
with open(path + ".tmp", "w", encoding="utf-8") as f:
    f.write(text)
os.replace(path + ".tmp", path)
EOF

# The host's settings: no first-run wizard, the dummy back end shown and
# chosen, started without asking.
config=$XDG_CONFIG_HOME/$config_name
mkdir -p "$config"
: >"$config/.a${config_name#ardour}"
cat >"$config/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               input-channels="0" output-channels="0" active="1" use-buffered-io="0" midi-option=""
               lm-input="" lm-output="" lru="0"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# -maxclients 256 keeps a window's client in its id's bits above 21, which
# tells our editor's window from the host's.
Xvfb -displayfd 3 -screen 0 ${kScreenW}x${kScreenH}x24 -nolisten tcp -noreset -maxclients 256 3>"$home/display" 2>"$home/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$home/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$home/display" ] || skip "Xvfb did not start: $(tail -n 3 "$home/xvfb.log")"
DISPLAY=:$(head -n1 "$home/display")
export DISPLAY
# The desktop's scale, as a desktop sets it: the screen's Xft.dpi.
[ "$dpi" = 96 ] || probe resources $'Xft.dpi:\t'"$dpi" || fail "cannot set the screen's Xft.dpi"

(cd "$home" && ulimit -c unlimited && ARDOUR_TRY_AUTOSTART_ENGINE=1 exec "$gui" -n "$session/kmo.ardour" >"$home/gui.log" 2>&1) &
gui_pid=$!
up=
for _ in $(seq 1 90); do
  gui_exe=$(readlink "/proc/$gui_pid/exe" 2>/dev/null || echo "$gui_exe")
  kill -0 "$gui_pid" 2>/dev/null || fail "the host's GUI ended while it opened the session"
  if probe title "kmo - " >/dev/null; then up=1; break; fi
  for dialog in "Audio/MIDI Setup" "Session Setup"; do
    probe title "$dialog" >/dev/null && skip "the host's GUI asks for its \"$dialog\" instead of opening the session"
  done
  sleep 1
done
[ -n "$up" ] || fail "the host's GUI did not open the session within 90 s"

# Prints the editor's window once it has kept its place and size for 2 s.
# The host settles its plug-in window after it opens it: the window first
# has the view's default size, then the size of the host's own layout,
# which the host gives the view (onSize) and the embedded window (its own
# resize; it also decides the size the editor asks its window for). A size
# read before that is not the one the editor keeps. Prints the last one
# seen when it keeps changing for SECONDS.
settled_editor() {
  local seconds=$1 last='' now='' same=0
  for _ in $(seq 1 $((seconds * 4))); do
    now=$(probe child "KM-Ostrel") || now=''
    if [ -n "$now" ] && [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ $same -ge 8 ] && break
    else
      same=0
    fi
    last=$now
    sleep 0.25
  done
  echo "$now"
}
editor=
for _ in $(seq 1 30); do
  probe child "KM-Ostrel" >/dev/null && { editor=$(settled_editor 15); break; }
  sleep 1
done
if [ -z "$editor" ]; then
  probe title "KM-Ostrel" >/dev/null || fail "the host did not open the plug-in's window"
  fail "the plug-in's window holds no window of our editor"
fi
read -r _ x y w h <<<"$editor"
echo "the editor's window: $w x $h at $x, $y"
python3 -c "import sys; w, h = map(int, sys.argv[1:]); sys.exit(0 if 900 <= w <= 3999 and abs(h - w * 840.5176 / 2618) <= 1.5 else 1)" \
  "$w" "$h" || fail "$w x $h is not within the editor's aspect rule"

# Whether the editor at X Y W H shows the panel within a few frames; its
# picture goes to PICTURE.
shows_panel() {
  local k
  for k in $(seq 1 20); do
    probe panel "$1" "$2" "$3" "$4" "$probes" "$5" >"$home/panel.txt" && { cat "$home/panel.txt"; return 0; }
    [ "$k" = 20 ] || sleep 0.5
  done
  cat "$home/panel.txt"
  return 1
}
if ! shows_panel "$x" "$y" "$w" "$h" "$home/panel.png"; then
  # A panel laid out for a smaller window than the one it is in.
  probe panel "$x" "$y" 900 289 "$probes" "$home/smallest.png" >/dev/null &&
    fail "the editor draws the panel at its smallest size, 900 x 289, in its $w x $h window"
  fail "the editor does not show the panel"
fi

# The volume fader (parameter 41, at its default 1) dragged down on the
# panel: the session the host saves holds the lower value.
volume() { grep -o '<Port id="41" value="[^"]*"' "$session/kmo.ardour" | head -n1 | sed 's/.*value="//;s/"//'; }
before=$(volume)
[ -n "$before" ] || fail "the saved session holds no volume parameter"
read -r tx ty < <(probe point "$x" "$y" "$w" "$h" 2425 595)
probe drag "$tx" "$ty" "$tx" $((ty + h / 8))
# Saves the session through the host's shortcut and prints the volume
# saved; prints nothing when the host did not save within 10 s.
save_and_read() {
  local stamp
  stamp=$(stat -c %y "$session/kmo.ardour")
  probe key "kmo - " Control_L s || return 0
  for _ in $(seq 1 50); do
    [ "$(stat -c %y "$session/kmo.ardour")" != "$stamp" ] && { sleep 0.3; volume; return 0; }
    sleep 0.2
  done
}
lower() { python3 -c "import sys; b, a = map(float, sys.argv[1:]); sys.exit(0 if a < b - 0.05 else 1)" "$1" "$2"; }
# The edit reaches the host on the editor's next ticks: a save that comes
# first is taken again.
for attempt in 1 2 3; do
  sleep 0.5
  after=$(save_and_read)
  [ -n "$after" ] || fail "the host did not save the session"
  lower "$before" "$after" && break
  [ $attempt = 3 ] || sleep 1
done
echo "volume saved by the host: $before before the drag, $after after it"
lower "$before" "$after" || fail "the dragged fader is not the value the host holds"

# The host's window made larger, as a window manager would.
# It stays on the screen, where pictures can be taken.
read -r _ tx ty tw th < <(probe title "KM-Ostrel")
probe resize "KM-Ostrel" $((tw + 500 < kScreenW - tx ? tw + 500 : kScreenW - tx)) \
  $((th + 200 < kScreenH - ty ? th + 200 : kScreenH - ty))
resized=
for _ in $(seq 1 50); do
  editor=$(probe child "KM-Ostrel") || fail "the editor's window went when the host's window was resized"
  read -r _ x y w2 h2 <<<"$editor"
  [ "$w2" -gt "$w" ] && [ "$h2" -gt "$h" ] && { resized=1; break; }
  sleep 0.2
done
[ -n "$resized" ] || fail "the view did not follow the host's window ($w x $h stayed)"
editor=$(settled_editor 10)
[ -n "$editor" ] || fail "the editor's window went when the host's window was resized"
read -r _ x y w2 h2 <<<"$editor"
echo "the editor's window after the host's resize: $w2 x $h2"
shows_panel "$x" "$y" "$w2" "$h2" "$home/resized.png" || fail "the resized editor does not show the panel in its aspect"
echo "the host's GUI showed KM-Ostrel's editor, took its edit and resized it"
