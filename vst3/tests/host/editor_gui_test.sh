#!/usr/bin/env bash
# The plug-in's editor in a real host's GUI. The Debian ardour package's GUI
# program runs under its own Xvfb and opens a session, made by its Lua
# session tool on the "None (Dummy)" back end, with KM-Ostrel on two MIDI
# tracks and the first plug-in's window marked open. In that window:
#   - our editor's child window is there, fills the host's window at a size
#     within the aspect rule in the screen's pixels, and shows the panel
#     (the probe colours of the panel's art);
#   - a fader dragged on the panel is the value the host saves for its
#     parameter;
#   - the view follows the host's window when that is resized, and the panel
#     keeps its aspect in it (this host does not ask checkSizeConstraint);
#   - a factory program chosen in the host's preset box reaches the editor,
#     and the plug-in tells the host nothing of it but restartComponent;
#   - views destroyed and made again from the host's mixer, of one
#     instance and of two, alone and side by side, each show the panel;
#   - the editor's own menu at the screen's scale.
# KMO_HOST_DPI sets the screen's Xft.dpi (96 by default), as a desktop's
# scale does; KMO_HOST_LOCALE the host's locale (LANG and LC_ALL of its
# process only), as a user's desktop session does: the host sets its
# numeric locale from it, and the plug-in reads and writes its numbers in
# the C locale all the same.
# Everything happens in a temporary HOME. A failed run prints the host's
# last lines and every thread's stack of a host that is still running or
# ended by a signal, and keeps its pictures and the host's log in
# ARTEFACTS/editor-gui (editor-gui-DPI at another Xft.dpi).
#   editor_gui_test.sh BUNDLE INSTALLER [ARTEFACTS]
set -uo pipefail
bundle=$1 installer=$2 artefacts=${3:-}
dpi=${KMO_HOST_DPI:-96}
host_locale=${KMO_HOST_LOCALE:-}
# A failed run keeps its pictures in ARTEFACTS/editor-gui, editor-gui-144
# for a run at Xft.dpi 144, editor-gui-de_DE.UTF-8 for one in that locale.
kept_name=editor-gui
[ "$dpi" = 96 ] || kept_name+="-$dpi"
[ -z "$host_locale" ] || kept_name+="-$host_locale"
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
if [ -n "$host_locale" ]; then
  locale -a 2>/dev/null | grep -qix "$(echo "$host_locale" | sed 's/UTF-8/utf-\\?8/I')" ||
    skip "no $host_locale locale (scripts/install-deps.sh makes de_DE.UTF-8)"
fi

# The screen, larger at a larger scale: the host's windows of the editor
# grow with it.
kScreenW=$((2560 * dpi / 96)) kScreenH=$((1600 * dpi / 96))
# The host's windows of the two tracks' plug-ins, by their titles.
declare -a kTitles=([1]="Synth: KM-Ostrel" [2]="Second: KM-Ostrel")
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
  stop "${gdb_pid:-}"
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
  [ -z "${gdb_pid:-}" ] || unwatch_handler
  if [ -n "$artefacts" ]; then
    local kept=$artefacts/$kept_name
    mkdir -p "$kept"
    cp "$home"/*.png "$home/gui.log" "$kept/" 2>/dev/null
    [ -n "$xvfb_pid" ] && probe shot 0 0 $kScreenW $kScreenH "$kept/screen.png" >/dev/null 2>&1
    echo "pictures and the host's log are in $kept"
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
drop_session() { rm -rf "$session"; }
host_run_past_host_aborts 3 drop_session 120 "$home/tool/create.log" "$lua" "$here/editor_session.lua" "$session"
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

# The host's locale, when a run asks for one (its numbers with a decimal
# comma).
host_env=()
[ -z "$host_locale" ] || host_env=(LANG="$host_locale" LC_ALL="$host_locale")
# Starts the host's GUI on the session and waits until it shows it.
start_gui() {
  (cd "$home" && ulimit -c unlimited && ARDOUR_TRY_AUTOSTART_ENGINE=1 exec env "${host_env[@]}" "$gui" -n "$session/kmo.ardour" >>"$home/gui.log" 2>&1) &
  gui_pid=$!
  local up='' dialog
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
}
start_gui

# Prints the editor's window once it has kept its place and size for 2 s.
# The host settles its plug-in window after it opens it: the window first
# has the view's default size, then the size of the host's own layout,
# which the host gives the view (onSize) and the embedded window (its own
# resize; it also decides the size the editor asks its window for). A size
# read before that is not the one the editor keeps. Prints the last one
# seen when it keeps changing for SECONDS.
settled_editor() {
  local seconds=$1 title=${2:-${kTitles[1]}} last='' now='' same=0
  for _ in $(seq 1 $((seconds * 4))); do
    now=$(probe child "$title") || now=''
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
  probe child "${kTitles[1]}" >/dev/null && { editor=$(settled_editor 15); break; }
  sleep 1
done
if [ -z "$editor" ]; then
  probe title "${kTitles[1]}" >/dev/null || fail "the host did not open the plug-in's window"
  fail "the plug-in's window holds no window of our editor"
fi
read -r _ x y w h <<<"$editor"
echo "the editor's window: $w x $h at $x, $y"
# The editor fills the host's window below the host's bar, in the host's
# pixels: as wide as that window and down to its bottom.
fills_window() {
  local wx wy ww wh
  read -r _ wx wy ww wh < <(probe title "${5:-${kTitles[1]}}") || return 1
  echo "the host's window: $ww x $wh at $wx, $wy"
  [ "$1" = "$wx" ] && [ "$3" = "$ww" ] && [ $(($2 + $4)) = $((wy + wh)) ]
}
fills_window "$x" "$y" "$w" "$h" || fail "the editor's $w x $h at $x, $y does not fill the host's window"
# The rule's sizes are the desktop's pixels: at Xft.dpi 144 the smallest
# is 1.5 times the 900 x 289 at 96.
scale=$(python3 -c "import sys; print(int(sys.argv[1]) / 96)" "$dpi")
within_rule() {
  python3 -c "import sys; w, h, s = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]); \
sys.exit(0 if 900 * s - 1 <= w <= 3999 * s and abs(h - w * 840.5176 / 2618) <= 1.5 else 1)" "$1" "$2" "$scale"
}
within_rule "$w" "$h" || fail "$w x $h is not within the editor's aspect rule at scale $scale"

# Whether the editor at X Y W H shows the panel within a few frames; its
# picture goes to PICTURE. A sixth word "any": of whatever program.
shows_panel() {
  local k
  for k in $(seq 1 20); do
    probe panel "$1" "$2" "$3" "$4" "$probes" "$5" ${6:-} >"$home/panel.txt" && { cat "$home/panel.txt"; return 0; }
    [ "$k" = 20 ] || sleep 0.5
  done
  cat "$home/panel.txt"
  return 1
}
if ! shows_panel "$x" "$y" "$w" "$h" "$home/panel.png"; then
  # A panel laid out for a smaller window than the one it is in.
  read -r sw sh < <(python3 -c "import sys; s = float(sys.argv[1]); print(round(900 * s), round(289 * s))" "$scale")
  probe panel "$x" "$y" "$sw" "$sh" "$probes" "$home/smallest.png" >/dev/null &&
    fail "the editor draws the panel at its smallest size, $sw x $sh, in its $w x $h window"
  fail "the editor does not show the panel"
fi

# The volume fader (parameter 41, at its default 1) dragged down on the
# panel: the session the host saves holds the lower value.
volume() { grep -o '<Port id="41" value="[^"]*"' "$session/kmo.ardour" | head -n1 | sed 's/.*value="//;s/"//'; }
before=$(volume)
[ -n "$before" ] || fail "the saved session holds no volume parameter"
read -r tx ty < <(probe point "$x" "$y" "$w" "$h" 2425 595)
probe drag "$tx" "$ty" "$tx" $((ty + h / 8))
# The volume saved, or nothing when the host did not save.
# Saves the session through the host's shortcut; status 1 when the host
# did not save within 10 s.
save_session() {
  local stamp
  stamp=$(stat -c %y "$session/kmo.ardour")
  probe key "kmo - " Control_L s || return 1
  for _ in $(seq 1 50); do
    [ "$(stat -c %y "$session/kmo.ardour")" != "$stamp" ] && { sleep 0.3; return 0; }
    sleep 0.2
  done
  return 1
}
save_and_read() { save_session && volume; }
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
read -r _ tx ty tw th < <(probe title "${kTitles[1]}")
probe resize "${kTitles[1]}" $((tw + 500 < kScreenW - tx ? tw + 500 : kScreenW - tx)) \
  $((th + 200 < kScreenH - ty ? th + 200 : kScreenH - ty))
resized=
for _ in $(seq 1 50); do
  editor=$(probe child "${kTitles[1]}") || fail "the editor's window went when the host's window was resized"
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

# Opens a menu of the host by a click of BUTTON at X Y in the host's window
# TITLE and chooses its item ROW with the pointer; status 1 when no menu
# came. The window is raised first: another may cover what is clicked.
host_menu_choose() {
  probe raise "$5"
  probe click "$1" "$2" "$3" 1
  for _ in $(seq 1 25); do
    probe menu "kmo - " >/dev/null && { probe choose "kmo - " "$4" >/dev/null; return; }
    sleep 0.2
  done
  return 1
}
# Whether the saved session holds the host's preset LABEL with the
# program's index P in the plug-in's state.
preset_state() { grep -o '<vst3 [^>]*>' "$session/kmo.ardour" | head -n1; }
holds_program() {
  preset_state | grep -qF "last-preset-label=\"$1\"" &&
    python3 "$here/session_check.py" "$session/kmo.ardour" | grep -qx "program $2"
}
# gdb on the host counts the calls the plug-in makes on the host's component
# handler (edits, setDirty, restartComponent) while it watches.
gdb_pid=''
watch_handler() {
  local f
  command -v gdb >/dev/null || return 1
  {
    echo 'set pagination off'
    for f in performEdit beginEdit endEdit setDirty restartComponent; do
      printf 'break Steinberg::VST3PI::%s\ncommands\nsilent\nprintf "CALL %s\\n"\ncontinue\nend\n' "$f" "$f"
    done
    echo continue
  } >"$home/watch.gdb"
  gdb -nx -batch -iex 'set auto-load off' -p "$gui_pid" -x "$home/watch.gdb" >"$home/watch.log" 2>&1 &
  gdb_pid=$!
  for _ in $(seq 1 150); do
    [ "$(grep -c '^Breakpoint [0-9]* at' "$home/watch.log")" -ge 5 ] && return 0
    kill -0 "$gdb_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
unwatch_handler() {
  [ -n "$gdb_pid" ] || return 0
  kill -INT "$gdb_pid" 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$gdb_pid" 2>/dev/null || break; sleep 0.2; done
  stop "$gdb_pid"
  gdb_pid=''
}
calls_of() { grep -c "^CALL $1\$" "$home/watch.log"; }

# A factory program from the host's preset box: the widest button of the
# host's bar above the editor (its fill #4c4a4a in the host's theme), whose
# menu lists the programs by name, "11 Strings" the eleventh. The host
# holds the program once its saved state has it; the editor has taken it
# once its picture changed. Then the host's saved state tells whether it
# marks the program modified. The plug-in answers a program the host chose
# with restartComponent (kParamValuesChanged) alone, no edit and no
# setDirty: gdb counts its calls on the host's handler meanwhile. This host
# (Ardour 7.3) marks its preset modified after that restartComponent alone,
# when it reads the values again: that mark is the host's, and is
# reported, not failed, when no edit of ours came. Where gdb cannot attach
# to the host, nothing tells whose a mark is: it is reported too (the mini
# host's test records the plug-in's calls in any case).
kProgramLabel="11 Strings (Скрипки)" kProgramRow=10 kProgram=11
read -r _ wx wy _ _ < <(probe title "${kTitles[1]}")
read -r _ x y w h < <(probe child "${kTitles[1]}")
box=$(probe find "${kTitles[1]}" 4c4a4a 50 $((y - wy))) || fail "no preset box in the host's bar"
read -r bx by bw bh <<<"$box"
probe shot "$x" "$y" "$w" "$h" "$home/before-program.png" >/dev/null
watched=
watch_handler && watched=1 || echo "no gdb on the host: the plug-in's calls on the host are not counted"
host_menu_choose $((bx + bw / 2)) $((by + bh / 2)) 1 $kProgramRow "${kTitles[1]}" || fail "the host's preset box opens no menu"
held=
for _ in $(seq 1 10); do
  save_session || fail "the host did not save the session"
  holds_program "$kProgramLabel" $kProgram && { held=1; break; }
  sleep 0.5
done
[ -n "$held" ] || { unwatch_handler; fail "the host did not load $kProgramLabel: $(preset_state)"; }
drawn=
for _ in $(seq 1 40); do
  probe changed "$x" "$y" "$w" "$h" "$home/before-program.png" >/dev/null && { drawn=1; break; }
  sleep 0.25
done
[ -n "$drawn" ] || { unwatch_handler; fail "the editor does not show the program the host chose"; }
save_session || fail "the host did not save the session"
unwatch_handler
probe shot "$wx" "$wy" "$w" $((y - wy)) "$home/host-bar.png" >/dev/null
state=$(preset_state)
echo "the host's preset after its own program change: $state"
if [ -n "$watched" ]; then
  echo "the plug-in's calls on the host meanwhile: restartComponent $(calls_of restartComponent)," \
    "performEdit $(calls_of performEdit), beginEdit $(calls_of beginEdit), endEdit $(calls_of endEdit)," \
    "setDirty $(calls_of setDirty)"
  for f in performEdit beginEdit endEdit setDirty; do
    [ "$(calls_of $f)" = 0 ] || fail "the plug-in called $f on the host after the host's own program change"
  done
  [ "$(calls_of restartComponent)" -ge 1 ] || fail "the plug-in did not tell the host to re-read its values"
fi
if grep -q 'parameter-changed-since-last-preset="0"' <<<"$state"; then
  echo "the host holds $kProgramLabel unmodified"
elif [ -n "$watched" ]; then
  echo "the host marks $kProgramLabel modified on restartComponent alone (its own re-read of the values)"
else
  echo "the host marks $kProgramLabel modified; without gdb on the host, by what is not told"
fi

# Views destroyed and made again while the instances live. The host's
# mixer (its shortcut Alt+M) shows each track's plug-in in its strip, in the
# host's colour of a plug-in before the fader (#7c3a3a, shaded), the first
# track's on the left. In its context menu "Edit with generic controls..."
# (the third item) puts the host's generic controls in the plug-in's
# window, and the host closes and releases our view; "Edit..." (the
# second) shows a new view of ours there.
probe key "kmo - " Alt_L m
strips=
for _ in $(seq 1 50); do
  strips=$(probe find-all "kmo - " 7c3a3a 40) && [ "$(wc -l <<<"$strips")" -ge 2 ] && break
  strips=
  sleep 0.2
done
[ -n "$strips" ] || fail "the host's mixer does not show the plug-in in both tracks' strips"
read -r ex ey ew eh < <(sed -n 1p <<<"$strips")
entry_1="$((ex + ew / 2)) $((ey + eh / 2))"
read -r ex ey ew eh < <(sed -n 2p <<<"$strips")
entry_2="$((ex + ew / 2)) $((ey + eh / 2))"
# The plug-in of track K (1 or 2) to the host's generic controls: our view
# goes, the host's window stays with no window of ours in it.
to_generic() {
  local k=$1
  local title=${kTitles[$k]} entry="entry_$k"
  host_menu_choose ${!entry} 3 2 "kmo - " || fail "the plug-in's menu in strip $k did not open"
  for _ in $(seq 1 50); do
    probe child "$title" >/dev/null
    [ $? = 3 ] && return 0
    sleep 0.2
  done
  fail "the host's generic controls did not take the place of our view in \"$title\""
}
# A new view of the plug-in of track K: its window is a new window of ours
# (not VIEWS[K]), within the size rule, fills the host's window and shows
# the panel; its picture goes to NAME.png.
declare -A views
to_editor() {
  local k=$1 name=$2
  local title=${kTitles[$k]} entry="entry_$k" editor='' now x y w h
  host_menu_choose ${!entry} 3 1 "kmo - " || fail "the plug-in's menu in strip $k did not open"
  for _ in $(seq 1 50); do
    probe child "$title" >/dev/null && { editor=$(settled_editor 15 "$title"); break; }
    sleep 0.2
  done
  [ -n "$editor" ] || fail "\"$title\" holds no window of our editor ($name)"
  read -r now x y w h <<<"$editor"
  echo "$name: the new view's window $now, $w x $h at $x, $y"
  [ "$now" != "${views[$k]:-}" ] || fail "the host kept the old view's window $now ($name)"
  views[$k]=$now
  check_view "$title" "$name"
  same_values "$k" "$x" "$y" "$w" "$h" "$name"
}
# The new view of track K at X Y W H shows what the last one at that size
# showed (the same values): its picture matches within a few frames.
declare -A last_pictures
same_values() {
  local k=$1 name=$6 key="$1-$4x$5"
  if [ -n "${last_pictures[$key]:-}" ]; then
    for _ in $(seq 1 20); do
      probe changed "$2" "$3" "$4" "$5" "${last_pictures[$key]}" >/dev/null
      [ $? = 3 ] && break
      sleep 0.25
    done
    probe changed "$2" "$3" "$4" "$5" "${last_pictures[$key]}" >"$home/values.txt"
    [ $? = 3 ] || fail "the new view ($name) does not show what the last one showed: $(cat "$home/values.txt") differs"
  fi
  last_pictures[$key]=$home/$name.png
}
# The view in the window TITLE is within the rule, fills it and shows the
# panel, the window raised above the other plug-in's.
check_view() {
  local now x y w h
  probe raise "$1"
  read -r now x y w h < <(probe child "$1") || fail "\"$1\" holds no window of our editor ($2)"
  within_rule "$w" "$h" || fail "$w x $h is not within the editor's aspect rule ($2)"
  fills_window "$x" "$y" "$w" "$h" "$1" || fail "the view does not fill the host's window ($2)"
  shows_panel "$x" "$y" "$w" "$h" "$home/$2.png" any >/dev/null || fail "the view does not show the panel ($2)"
}
views[1]=$(probe child "${kTitles[1]}" | cut -d' ' -f1)
# One instance's view, the process's only one, three times.
for cycle in 1 2 3; do
  to_generic 1
  to_editor 1 "cycle-$cycle"
done
echo "three views of one instance came and went, each showing the panel"
# The other instance's first view after the last view of the process went,
# then both open, then both gone and made again.
to_generic 1
to_editor 2 "second-first"
to_editor 1 "first-beside-second"
check_view "${kTitles[2]}" "second-beside-first"
to_generic 1
to_generic 2
to_editor 2 "second-again"
to_editor 1 "first-again"
check_view "${kTitles[2]}" "second-again-beside-first"
echo "views of two instances came and went, alone and side by side, each showing the panel"

# Waits until the picture of the rectangle X Y W H has stayed the same
# for two looks a quarter of a second apart (the editor's frames drawn);
# the picture goes to PICTURE. Status 1 when it still changes after 10 s.
steady() {
  local same=0
  probe shot "$1" "$2" "$3" "$4" "$5" >/dev/null
  for _ in $(seq 1 40); do
    sleep 0.25
    if probe changed "$1" "$2" "$3" "$4" "$5" >/dev/null; then
      same=0
      probe shot "$1" "$2" "$3" "$4" "$5" >/dev/null
    else
      same=$((same + 1))
      [ $same -ge 2 ] && return 0
    fi
  done
  return 1
}
# The editor's own menu at the desktop's scale. This host has no
# IComponentHandler3, so a right-click on a control opens the editor's
# own menu, drawn in the editor. menu_size prints the menu's size (what
# changed in the editor's steady picture, the same twice) and closes it
# with a click on the panel's wooden side; it prints why and answers 1
# when no menu opened or it did not close.
menu_size() {
  local x y w h tx ty box='' last='' closed='' k
  probe raise "${kTitles[1]}"
  read -r _ x y w h < <(probe child "${kTitles[1]}") || { echo "no editor"; return 1; }
  steady "$x" "$y" "$w" "$h" "$home/before-menu.png" || { echo "the editor's picture does not settle"; return 1; }
  read -r tx ty < <(probe point "$x" "$y" "$w" "$h" 2425 595)
  probe click "$tx" "$ty" 3 1
  for k in $(seq 1 40); do
    box=$(probe changed "$x" "$y" "$w" "$h" "$home/before-menu.png") && [ "$box" = "$last" ] && break
    last=$box
    box=''
    sleep 0.25
  done
  probe shot "$x" "$y" "$w" "$h" "$home/menu-$dpi.png" >/dev/null
  read -r tx ty < <(probe point "$x" "$y" "$w" "$h" 40 420)
  probe click "$tx" "$ty" 1 1
  for k in $(seq 1 40); do
    probe changed "$x" "$y" "$w" "$h" "$home/before-menu.png" >/dev/null || { closed=1; break; }
    sleep 0.25
  done
  [ -n "$box" ] || { echo "a right-click on the volume fader opens no menu of the editor"; return 1; }
  [ -n "$closed" ] || { echo "a click on the panel's side does not close the editor's menu"; return 1; }
  read -r _ _ w h <<<"$box"
  echo "$w $h"
}
size=$(menu_size) || fail "at Xft.dpi $dpi: $size"
echo "the editor's own menu at Xft.dpi $dpi: $size"
if [ "$dpi" != 96 ]; then
  # The same menu at 96: the screen's Xft.dpi set back while the editor is
  # open (the editor follows the desktop; the host keeps its window's
  # size), the menu opened again once the editor's picture, drawn anew
  # at the new scale, is steady.
  read -r _ x y w h < <(probe child "${kTitles[1]}")
  probe shot "$x" "$y" "$w" "$h" "$home/before-dpi.png" >/dev/null
  probe resources $'Xft.dpi:\t96' || fail "cannot set the screen's Xft.dpi"
  for _ in $(seq 1 40); do
    probe changed "$x" "$y" "$w" "$h" "$home/before-dpi.png" >/dev/null && break
    sleep 0.25
  done
  dpi=96
  base=$(menu_size) || fail "at Xft.dpi 96 again: $base"
  echo "the editor's own menu at Xft.dpi 96: $base"
  python3 -c "import sys; a, b, c, d = map(int, sys.argv[1:]); \
sys.exit(0 if abs(a / c - 1.5) <= 0.15 and abs(b / d - 1.5) <= 0.15 else 1)" $size $base ||
    fail "the editor's own menu at $scale times is $size, at 96 $base: not 1.5 times"
fi

# The first track's editor once the host shows it within SECONDS, settled
# (nothing when it does not show).
shown_editor() {
  for _ in $(seq 1 $(($1 * 5))); do
    probe child "${kTitles[1]}" >/dev/null && { settled_editor 15; return; }
    sleep 0.2
  done
}

# A fader held while the host closes its window (the host hides it and
# keeps our view) and let go while it is closed: once the window shows
# again from the mixer, the press has ended as a cancel. The pointer moved
# over the editor with no button moves no fader (the volume the host saves
# stays) and is not held in a lock; the editor keeps its size.
probe raise "${kTitles[1]}"
read -r _ x y w h < <(probe child "${kTitles[1]}") || fail "no editor before the press"
held_before=$(save_and_read) || fail "the host did not save the session"
read -r tx ty < <(probe point "$x" "$y" "$w" "$h" 2425 595)
probe press "$tx" "$ty"
probe glide "$tx" $((ty + 20))
probe close "${kTitles[1]}"
for _ in $(seq 1 50); do
  probe title "${kTitles[1]}" >/dev/null || break
  sleep 0.2
done
probe title "${kTitles[1]}" >/dev/null && fail "the host did not close its plug-in window"
probe release
host_menu_choose ${entry_1} 3 1 "kmo - " || fail "the plug-in's menu in strip 1 did not open"
editor=$(shown_editor 10)
[ -n "$editor" ] || fail "the host did not show its plug-in window again"
read -r _ x2 y2 w2 h2 <<<"$editor"
echo "the editor shown again: $w2 x $h2 (it was $w x $h)"
[ "$w2" = "$w" ] && [ "$h2" = "$h" ] || fail "the editor shown again is $w2 x $h2, not the $w x $h it had"
held_after_close=$(save_and_read) || fail "the host did not save the session"
probe glide $((x2 + w2 / 2)) $((y2 + h2 / 2))
probe glide $((x2 + w2 / 2)) $((y2 + h2 / 2 + 60))
read -r px py < <(probe pointer)
sleep 1
held_moved=$(save_and_read) || fail "the host did not save the session"
echo "volume: $held_before before the press, $held_after_close after the close, $held_moved after moves with no button"
[ "$held_moved" = "$held_after_close" ] || fail "a pointer with no button moved the fader ($held_after_close -> $held_moved)"
[ "$px $py" = "$((x2 + w2 / 2)) $((y2 + h2 / 2 + 60))" ] || fail "the pointer is held at $px $py"
echo "a press across the host's close ended as a cancel"

# The host's values of the first plug-in's parameters (its controls) that
# differ from the plug-in's (its ports) in the saved session, one a line,
# and a last line "the host holds N values, M of them not the plug-in's".
host_values() {
  python3 - "$1" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
first = re.search(r'<Processor [^>]*type="vst3".*?</Processor>', text, re.S).group(0)
ports = {int(i): float(v) for i, v in re.findall(r'<Port id="(\d+)" value="([^"]*)"', first)}
faults = []
for name, value, p in re.findall(r'<Controllable name="([^"]*)" id="\d+" flags="[^"]*" value="([^"]*)" parameter="(\d+)"', first):
    port = ports.get(int(p) + 1)
    if port is not None and abs(float(value) - port) > 1e-4:
        faults.append("%s: the host holds %s, the plug-in %s" % (name, value, port))
for f in faults:
    print(f)
print("the host holds %d values, %d of them not the plug-in's" % (len(ports), len(faults)))
PY
}

# The editor resized by the host, the session saved and opened again: the
# editor comes back at its size, and the host's values of the plug-in's
# parameters (its controls) are the plug-in's (its ports), not the
# program's it restores first.
probe raise "${kTitles[1]}"
read -r _ tx ty tw th < <(probe title "${kTitles[1]}")
probe resize "${kTitles[1]}" $((tw + 225 < kScreenW - tx ? tw + 225 : kScreenW - tx)) $((th + 72))
editor=$(settled_editor 10)
read -r _ _ _ sw sh <<<"$editor"
echo "the editor before the reopen: $sw x $sh"
save_session || fail "the host did not save the session"
host_values "$session/kmo.ardour" >"$home/values-before.txt"
echo "before the reopen: $(tail -n 1 "$home/values-before.txt")"
stop "$gui_pid"
gui_pid=''
start_gui
editor=$(shown_editor 30)
[ -n "$editor" ] || fail "the reopened session shows no editor"
read -r _ _ _ rw rh <<<"$editor"
echo "the editor after the reopen: $rw x $rh"
python3 -c "import sys; a, b, c, d = map(int, sys.argv[1:]); sys.exit(0 if abs(a - c) <= 2 and abs(b - d) <= 2 else 1)" \
  "$rw" "$rh" "$sw" "$sh" || fail "the reopened editor is $rw x $rh, not the $sw x $sh it was saved at"
save_session || fail "the host did not save the reopened session"
host_values "$session/kmo.ardour" >"$home/values-after.txt"
echo "after the reopen: $(tail -n 1 "$home/values-after.txt")"
# What the reopen made differ that agreed before it fails: the host sets
# its controls from the project, then the program, each saved value (one
# conversion each) and the state, and takes every value that differs
# from its own copy at a restart for the plug-in's edit.
grep -vxF -f "$home/values-before.txt" "$home/values-after.txt" | grep -v '^the host' >"$home/values-new.txt"
[ -s "$home/values-new.txt" ] && fail "the reopen made these differ: $(tr '\n' ';' <"$home/values-new.txt")"
echo "the editor's size and the host's values came back with the session"

# The typing keyboard: with the pointer on the panel's wooden side and the
# host's window focused, a held A and S play: the editor's own keybed
# shows the sounding note held (a key shaded a little darker, a change in
# its picture), and it goes up when let go.
read -r _ x y w h < <(probe child "${kTitles[1]}")
read -r kx ky < <(probe point "$x" "$y" "$w" "$h" 40 420)
probe click "$kx" "$ky" 1 1
read -r bx by < <(probe point "$x" "$y" "$w" "$h" 880 650)
read -r ex ey < <(probe point "$x" "$y" "$w" "$h" 2330 800)
steady "$bx" "$by" $((ex - bx)) $((ey - by)) "$home/keys-before.png" || fail "the editor's keybed does not settle"
probe hold "${kTitles[1]}" 3 a s &
hold_pid=$!
played=
for _ in $(seq 1 10); do
  sleep 0.25
  probe changed "$bx" "$by" $((ex - bx)) $((ey - by)) "$home/keys-before.png" 24 >/dev/null && { played=1; break; }
done
wait "$hold_pid"
probe shot "$x" "$y" "$w" "$h" "$home/typed.png" >/dev/null
[ -n "$played" ] || fail "a held A and S show no held key in the editor"
released=
for _ in $(seq 1 20); do
  probe changed "$bx" "$by" $((ex - bx)) $((ey - by)) "$home/keys-before.png" 24 >/dev/null || { released=1; break; }
  sleep 0.25
done
[ -n "$released" ] || fail "the typed keys stay held after they were let go"
echo "the typing keyboard played in the host"
