#!/usr/bin/env bash
# The real-host tests' runner against programs that fail on purpose: a run
# that dies by a signal in a thread with no frame of the plug-in, or hangs
# with its main thread in the host's auto-connect and no thread in the
# plug-in, runs again up to its number of tries; one that dies or hangs in
# a frame of the plug-in (a library named KMOstrel.so), or fails without a
# signal, stands at once. Needs gdb, a C++ compiler and core files written
# in the program's folder.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/host_lib.sh"
skip() { echo "skipped: $*"; exit 77; }
command -v gdb >/dev/null || skip "no gdb"
cc=$(command -v c++ || command -v g++ || command -v clang++ || true)
[ -n "$cc" ] || skip "no C++ compiler"
[ "$(cat /proc/sys/kernel/core_pattern 2>/dev/null)" = core ] || skip "core files do not go to the program's folder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A program that counts its runs in $work/runs, then, by its argument,
# dies by SIGSEGV in its own code ("own"), in a function of KMOstrel.so
# ("plugin"), in its own code while another thread waits in KMOstrel.so
# ("other"), in its own code at once, before the runner can have seen it
# start ("soon"), ends with status 3 ("exit"), or waits for good in a function
# named as the host's auto-connect ("hang"; "hangplugin": while another
# thread waits in KMOstrel.so).
cat >"$work/plugin.cpp" <<'EOF'
#include <unistd.h>
#include <csignal>
extern "C" void kmo_crash() { raise(SIGSEGV); }
extern "C" void kmo_wait() {
    for (;;) pause();
}
EOF
cat >"$work/probe.cpp" <<'EOF'
#include <pthread.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <string_view>
extern "C" void kmo_crash();
extern "C" void kmo_wait();
namespace ARDOUR {
struct Session {
    __attribute__((noinline)) void auto_connect_route();
};
void Session::auto_connect_route() {
    for (;;) pause();
}
} // namespace ARDOUR
static void* waiter(void*) {
    kmo_wait();
    return nullptr;
}
int main(int, char** argv) {
    FILE* f = fopen(argv[1], "a");
    fputs("run\n", f);
    fclose(f);
    const std::string_view mode = argv[2];
    if (mode == "plugin") kmo_crash();
    if (mode == "exit") return 3;
    pthread_t t;
    if (mode == "other" || mode == "hangplugin") pthread_create(&t, nullptr, waiter, nullptr);
    if (mode != "soon") usleep(100000);
    if (mode == "hang" || mode == "hangplugin") ARDOUR::Session().auto_connect_route();
    raise(SIGSEGV);
    return 0;
}
EOF
"$cc" -shared -fPIC -o "$work/KMOstrel.so" "$work/plugin.cpp" &&
  "$cc" -std=c++17 -o "$work/probe" "$work/probe.cpp" "$work/KMOstrel.so" -Wl,-rpath,"$work" -lpthread ||
  { echo "the probes did not build"; exit 1; }

failed=0
# check MODE TRIES STATUS RUNS: the runner's status and the runs it made.
check() {
  local mode=$1 tries=$2 want_status=$3 want_runs=$4 status runs limit=60
  case $mode in hang*) limit=2 ;; esac
  rm -f "$work/runs"
  host_run_past_host_aborts "$tries" true $limit "$work/$mode.log" "$work/probe" "$work/runs" "$mode" >"$work/out" 2>&1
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
check soon 3 139 3
check plugin 3 139 1
check exit 3 3 1
check own 1 139 1
check hang 2 124 2
check hangplugin 2 124 1
# The stopped thread's stack as host_run prints it: a host's own crash is
# one with a named frame and none of the plug-in's.
signalled() { printf -- '--- the thread the signal stopped\n%s\n--- every thread\n' "$1"; }
judge() {
  local want=$1 text=$2 got=ours
  host_signal_is_hosts "$(signalled "$text")" && got=hosts
  if [ "$got" != "$want" ]; then
    echo "a stack judged $got, not $want: $text"
    failed=1
  fi
}
judge hosts '#0  __pthread_kill_implementation (threadid=0) at ./nptl/pthread_kill.c:44
#1  0x00007f66c2059fb2 in __GI_raise (sig=11) at ../sysdeps/posix/raise.c:26'
judge ours '#0  0x00007f66c2602127 in kmo_crash () from /tmp/x/KMOstrel.so'
judge ours '#0  0x00007f63948a8eec in ?? ()
#1  0x0000000000000000 in ?? ()'
judge ours ''
[ $failed = 0 ] && echo "the runner ran the host's own crashes and deadlock again and stopped at ours"
exit $failed
