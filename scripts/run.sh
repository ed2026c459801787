#!/usr/bin/env bash
# Starts the most complete program the tree builds so far.
set -euo pipefail
dir=${1:-build/release}
if [ -x "$dir/bin/KMOstrel" ]; then
  exec "$dir/bin/KMOstrel" "${@:2}"
fi
if [ -x "$dir/bin/ostrel_render" ]; then
  echo "run: the standalone program is not built yet; rendering a demo with ostrel_render"
  exec "$dir/bin/ostrel_render" --seconds 4 --note 60:0:1 --note 64:1:1 --note 67:2:1.5 --out "$dir/demo.wav"
fi
echo "run: no program to start yet; running the release build's test suites instead"
cd "$dir" && exec ctest --output-on-failure -j "$(nproc)"
