#!/usr/bin/env bash
# Runs every test suite that starts threads (or drives code that does) under
# ThreadSanitizer: the whole test program of each library whose code or tests
# start threads. The programs run side by side; each one's log is kept in
# the build folder and shown when it fails. An entry "program:filter" runs
# only the tests its GoogleTest filter names.
#   scripts/run-tsan.sh [build/tsan] [program[:filter]...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/tsan}
shift || true
# Keep in step with TSAN_TARGETS in the Makefile.
programs=(
  kmo_base_tests            # thread pool, run loops, promises, watchers, logger
  kmo_fft_tests             # plans shared between threads
  kmo_audio_tests           # audio tap
  # circuits settled ahead on a thread, prepares waiting for them; the
  # plug-in runtime's audio and edit threads over the instrument's table
  "kmo_instrument_tests:CircuitSettler.*:RuntimeTest.*:RuntimeThreads.*:EditsTest.*:StateTest.*"
  kmo_audio_midi_tests      # lock-free MIDI rings
  kmo_audio_drivers_tests   # audio host and the drivers' render threads
  kmo_platform_tests        # blocking queues, desktop services
  kmo_platform_headless_tests # detached platform's event queues
  kmo_platform_x11_tests    # X11 event thread, window manager, services
  kmo_render_tests          # tessellation jobs on worker threads
  kmo_render_gl_tests       # GL renderer (Mesa llvmpipe threads)
  kmo_ui_core_tests         # headless input from other threads
  kmo_ui_properties_tests   # property tables read across threads
  kmo_image_tests           # image encoders run on several threads at once
  kmo_app_tests             # process environment, its thread pool and loggers
  kmo_app_gl_tests          # the X11 program's window, UI and GL threads
  kmo_text_tests            # glyph bake and colour-glyph jobs on the pool
  kmo_ui_filebrowser_tests  # the file browser's loader jobs on the pool
  "kmo_css_tests:StyleLoading*" # shared style sheets loaded and released on several UI threads
  kmo_gui_driver_tests      # the GUI driver's folder watcher thread, input posts
  "kmo_vst3_tests:*Concurrency*:Vst3ViewTick.*" # host threads against the audio and editor threads
  kmo_vst3_editor_tests     # the editor's UI thread, the host's thread and the window side
  "kmo_instrument_ui_tests:*Concurrency*" # the panel keyboard against the audio thread
  "kmo_analyzers_tests:*Concurrency*:RecorderCard*" # the analyzers' workers, correlation jobs, the tap, the spectrum view, the recorder's channel
  kmo_analyzers_gl_tests    # the spectrum view's worker over a tap written by a thread, on GL
  "kmo_devtools_tests:Completion*" # completion providers answering from worker threads
  kmo_sequencing_x11_tests  # the step clipboard against another program over the X11 event thread
  # the standalone's stream thread and the window thread's sizing hook
  # and the device pickers' jobs on the pool behind their gate
  "kmo_standalone_tests:StandaloneConcurrency.*:WindowFitTest.TheSizingHook*:Pickers.*:JobGate.*"
)
[ $# -gt 0 ] && programs=("$@")
supp="$PWD/scripts/tsan.supp"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$supp}
jobs=${JOBS:-$(nproc)}
logs="$dir/tsan-logs"
mkdir -p "$logs"

run() {
  local name=${1%%:*} filter='*'
  [ "$name" != "$1" ] && filter=${1#*:}
  local exe="$dir/bin/$name" log="$logs/$name.log" rc=0
  if [ -x "$exe" ]; then
    "$exe" --gtest_brief=1 --gtest_filter="$filter" >"$log" 2>&1 || rc=$?
  else
    echo "$1: not built" >"$log" && rc=1
  fi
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
    echo "tsan: $p passed ($(grep -o 'PASSED  \] [0-9]*' "$logs/$p.log" | grep -o '[0-9]*$' || echo 0) tests)"
  else
    status=1
    echo "tsan: $p FAILED, log $logs/$p.log:"
    tail -n 60 "$logs/$p.log"
  fi
done
echo "tsan: ${#programs[@]} programs in $((SECONDS - start)) s"
exit $status
