#!/usr/bin/env bash
# The real-host tests' runner against programs that fail on purpose: a run
# that dies by a signal in a thread with no frame of the plug-in runs again
# up to its number of tries, one that dies in a frame of the plug-in (a
# library named KMOstrel.so) or fails without a signal stands at once.
# Needs gdb, a C compiler and core files written in the program's folder.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/host_lib.sh"
skip() { echo "skipped: $*"; exit 77; }
command -v gdb >/dev/null || skip "no gdb"
cc=$(command -v cc || command -v gcc || command -v clang || true)
[ -n "$cc" ] || skip "no C compiler"
[ "$(cat /proc/sys/kernel/core_pattern 2>/dev/null)" = core ] || skip "core files do not go to the program's folder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A program that counts its runs in $work/runs, then, by its argument,
# dies by SIGSEGV in its own code ("own"), in a function of KMOstrel.so
# while another thread waits in it ("plugin"), in its own code while
# another thread waits in KMOstrel.so ("other"), or ends with status 3.
cat >"$work/plugin.c" <<'EOF'
#include <signal.h>
#include <unistd.h>
void kmo_crash(void) { raise(SIGSEGV); }
void kmo_wait(void) { for (;;) pause(); }
EOF
cat >"$work/probe.c" <<'EOF'
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
void kmo_crash(void);
void kmo_wait(void);
static void* waiter(void* arg) { (void)arg; kmo_wait(); return NULL; }
int main(int argc, char** argv) {
    FILE* f = fopen(argv[1], "a");
    fputs("run\n", f);
    fclose(f);
    if (strcmp(argv[2], "plugin") == 0) kmo_crash();
    if (strcmp(argv[2], "exit") == 0) return 3;
    pthread_t t;
    if (strcmp(argv[2], "other") == 0) pthread_create(&t, NULL, waiter, NULL);
    usleep(100000);
    raise(SIGSEGV);
    return 0;
}
EOF
"$cc" -shared -fPIC -o "$work/KMOstrel.so" "$work/plugin.c" &&
  "$cc" -o "$work/probe" "$work/probe.c" "$work/KMOstrel.so" -Wl,-rpath,"$work" -lpthread ||
  { echo "the probes did not build"; exit 1; }

failed=0
# case MODE TRIES STATUS RUNS: the runner's status and the runs it made.
check() {
  local mode=$1 tries=$2 want_status=$3 want_runs=$4 status runs
  rm -f "$work/runs"
  host_run_past_host_aborts "$tries" true 60 "$work/$mode.log" "$work/probe" "$work/runs" "$mode" >"$work/out" 2>&1
  status=$?
  runs=$(wc -l <"$work/runs")
  if [ "$status" != "$want_status" ] || [ "$runs" != "$want_runs" ]; then
    echo "$mode with $tries tries: status $status after $runs runs, not $want_status after $want_runs"
    tail -n 40 "$work/out"
    failed=1
  fi
}
check own 3 139 3
check other 3 139 3
check plugin 3 139 1
check exit 3 3 1
check own 1 139 1
[ $failed = 0 ] && echo "the runner ran the host's own crashes again and stopped at ours"
exit $failed
