#!/usr/bin/env bash
# Builds and starts the most complete program the tree has so far: the
# standalone program KMOstrel when the build defines it, else a demo render
# with ostrel_render. Only the ninja targets of what it starts are built.
#   scripts/run.sh [build/release] [arguments for the program...]
# With KMO_RUN_CHECK=1 (CI) it builds the same targets plus ostrel_render,
# the VST3 bundle (which the real-host tests load) and every benchmark, and
# renders the demo
# instead of starting a program that waits for a user.
set -euo pipefail
dir=${1:-build/release}
jobs=${JOBS:-$(nproc)}
check=${KMO_RUN_CHECK:-0}
has_target() { ninja -C "$dir" -t query "$1" >/dev/null 2>&1; }
if ! has_target ostrel_render; then
  echo "run: $dir defines no program to start" >&2
  exit 1
fi
if has_target KMOstrel; then
  if [ "$check" != 1 ]; then
    cmake --build "$dir" -j "$jobs" --target KMOstrel
    exec "$dir/bin/KMOstrel" "${@:2}"
  fi
  extra=()
  has_target KMOstrel-vst3 && extra+=(KMOstrel-vst3)
  # The benchmarks are built here, where make bench builds them.
  has_target benchmarks && extra+=(benchmarks)
  cmake --build "$dir" -j "$jobs" --target KMOstrel ostrel_render "${extra[@]}"
else
  cmake --build "$dir" -j "$jobs" --target ostrel_render
  echo "run: the standalone program is not built yet; rendering a demo with ostrel_render"
fi
exec "$dir/bin/ostrel_render" --seconds 4 --note 60:0:1 --note 64:1:1 --note 67:2:1.5 --out "$dir/demo.wav"
