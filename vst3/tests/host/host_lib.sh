# What the real-host tests share (sourced): the bundle installed and
# scanned in the test's HOME, and host programs run with a time limit whose
# failure explains itself.

# Installs BUNDLE with INSTALLER into $HOME/.vst3 and lets the host's
# scanner write its cache entry. The installed files are dated a few
# seconds back first: the host takes its cache entry as stale unless the
# module is older than the entry by the clock's whole seconds, so a bundle
# copied and scanned within one second was missing from the host's list.
host_install_and_scan() {
  local bundle=$1 installer=$2 scanner=$3 past
  VST3_DIR=$HOME/.vst3 cmake -DBUNDLE="$bundle" -P "$installer" >/dev/null || return 1
  past=$(($(date +%s) - 10))
  find "$HOME/.vst3/KMOstrel.vst3" -exec touch -h -d "@$past" {} + || return 1
  LD_LIBRARY_PATH=$(dirname "$scanner") timeout 120 "$scanner" -q -f "$HOME/.vst3/KMOstrel.vst3"
}

# Every thread's stack of the process PID (attached) or of the core file
# CORE of the program EXE, through gdb in batch mode; a core's stacks begin
# with the one of the thread the signal stopped, under its own heading.
host_stacks_of_pid() {
  command -v gdb >/dev/null || { echo "(no gdb for the host's stacks)"; return 0; }
  timeout 60 gdb -nx -batch -iex 'set auto-load off' -p "$1" -ex 'set pagination off' -ex 'thread apply all bt' 2>&1 |
    grep -v '^\[New LWP\|^warning: \|^Downloading\|^$'
}
host_stacks_of_core() {
  command -v gdb >/dev/null || { echo "(no gdb for the host's stacks)"; return 0; }
  timeout 60 gdb -nx -batch -iex 'set auto-load off' -ex 'set pagination off' \
    -ex 'echo --- the thread the signal stopped\n' -ex 'bt' -ex 'echo --- every thread\n' \
    -ex 'thread apply all bt' "$1" "$2" 2>&1 |
    grep -v '^\[New LWP\|^warning: \|^Downloading\|^$'
}

# The program file a core file CORE was made of: the file mapped where the
# program's entry point lies. The process's own /proc entry is read while
# it runs, but a run that dies within one look may only have shown the
# shell that was about to start it, and a core read against the wrong
# program gives a stack of bare addresses.
host_core_exe() {
  command -v gdb >/dev/null || return 1
  local out entry start end file
  out=$(timeout 60 gdb -nx -batch -iex 'set auto-load off' -c "$1" -ex 'info auxv' -ex 'info proc mappings' 2>/dev/null)
  entry=$(awk '$2 == "AT_ENTRY" { print $NF; exit }' <<<"$out")
  [ -n "$entry" ] || return 1
  while read -r start end _ _ file; do
    [[ $start == 0x* && $end == 0x* && -n $file ]] || continue
    if ((start <= entry && entry < end)); then
      [ -f "$file" ] && echo "$file" && return 0
      return 1
    fi
  done <<<"$out"
  return 1
}

# host_run SECONDS LOG COMMAND...: runs the host program COMMAND in the
# folder of LOG with its output in LOG and answers its status, 124 when it
# ran out of time. A run that fails prints the last 30 lines of LOG; one
# that timed out or ended by a signal (an abort, a crash) prints every
# thread's stack too: attached before it is killed, or from its core file.
host_run() {
  local limit=$1 log=$2
  shift 2
  local dir exe='' status ticks=0
  dir=$(dirname "$log")
  rm -f "$dir/core"
  (cd "$dir" && ulimit -c unlimited && exec "$@") >"$log" 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null || echo "$exe")
    if [ $ticks -ge $((limit * 10)) ]; then
      echo "the host did not end within $limit s: $*"
      echo "--- the host's last 30 lines ($log)"
      tail -n 30 "$log"
      echo "--- the host's threads"
      host_stacks_of_pid "$pid"
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      return 124
    fi
    sleep 0.1
    ticks=$((ticks + 1))
  done
  wait "$pid"
  status=$?
  [ $status = 0 ] && return 0
  echo "the host failed with status $status: $*"
  echo "--- the host's last 30 lines ($log)"
  tail -n 30 "$log"
  if [ $status -gt 128 ]; then
    echo "--- the host's threads at signal $((status - 128))"
    [ -f "$dir/core" ] && exe=$(host_core_exe "$dir/core" || echo "$exe")
    if [ -f "$dir/core" ] && [ -n "$exe" ]; then
      host_stacks_of_core "$exe" "$dir/core"
    else
      echo "(no core file in $dir: the system's core_pattern is $(cat /proc/sys/kernel/core_pattern 2>/dev/null))"
    fi
  fi
  return $status
}

# host_run's output of a run out of time shows the host's auto-connect
# deadlock: its main thread (the last one listed) waits in
# Session::auto_connect_route, and no thread is in the plug-in.
host_own_deadlock() {
  local main
  main=$(awk '/^Thread 1 \(/ { on = 1 } on' <<<"$1")
  grep -q 'Session::auto_connect_route' <<<"$main" && ! grep -q 'KMOstrel' <<<"$1"
}

# The frames of the thread a signal stopped, from host_run's output.
host_signalled_stack() {
  sed -n '/^--- the thread the signal stopped$/,/^--- every thread$/p' <<<"$1" | grep '^#[0-9]'
}

# host_run's output of a run ended by a signal shows the host's own crash:
# the stopped thread's stack names a function (gdb read the core) and
# holds no frame of the plug-in. A stack of bare addresses ("in ?? ()")
# tells nothing, and stands as a failure.
host_signal_is_hosts() {
  local stack
  stack=$(host_signalled_stack "$1")
  grep -Eq '^#[0-9]+ +(0x[0-9a-f]+ in )?[A-Za-z_]' <<<"$stack" && ! grep -q 'KMOstrel' <<<"$stack"
}

# host_run_past_host_aborts TRIES CLEAN SECONDS LOG COMMAND...: host_run,
# and while a run ends by a signal in a thread whose stack holds no frame
# of the plug-in, runs CLEAN (a command, or "true") and the host once more,
# TRIES runs in all. Debian's ardour 7.3 aborts in its own code now and
# then, with its own instrument in our place as often as with ours: in its
# Lua tool while an instrument is added to a new track ("Port already
# exists: (:Synth/audio_out 1)", then an uncaught logic_error), and at its
# export's end on the dummy back end, whose teardown corrupts its heap
# (glibc's checks stop it there, in ExportGraphBuilder::reset, or in the
# main thread's next allocation, a session save's; about one step in ten
# under load, both). Only the stopped thread counts: the host's engine runs
# the plug-in's process call on threads of its own all the while, so
# another thread's stack often holds a frame of ours when the host dies in
# its own code. A run that ran out of time is run again only where no
# thread is in the plug-in and the main thread waits in the host's own
# auto-connect (Session::auto_connect_route): Ardour 7.3 can deadlock there
# when a processor added from Lua changes a new track's ports (its Lua
# thread, inside the processor's configuration, and its auto-connect
# thread each wait for a lock the other holds). Each such run says so; every other
# failure stands at once, and so does a signal whose core could not be
# read (no stack, or one of bare addresses).
host_run_past_host_aborts() {
  local tries=$1 clean=$2 out status run=1
  shift 2
  while :; do
    out=$(host_run "$@")
    status=$?
    [ -n "$out" ] && echo "$out"
    [ $run -lt "$tries" ] || return $status
    if [ $status -gt 128 ]; then
      host_signal_is_hosts "$out" || return $status
      echo "the host aborted inside its own code, no frame of the plug-in: its step runs once more"
    elif [ $status = 124 ]; then
      host_own_deadlock "$out" || return $status
      echo "the host deadlocked in its own auto-connect, no frame of the plug-in: its step runs once more"
    else
      return $status
    fi
    $clean
    run=$((run + 1))
  done
}
