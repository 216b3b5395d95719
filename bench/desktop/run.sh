#!/usr/bin/env bash
# Builds the release client, the floor and the probe, then runs the desktop benchmarks on a
# private X server and secure store and prints the table. RUNS, PROBE_RUNS and IDLE_SECONDS
# tune the run (see run.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
[[ -f build/release/CMakeCache.txt ]] || cmake --preset release >/dev/null
cmake --build build/release -j2 --target olvista olvista-server bench_desktop_floor \
    bench_desktop_probe >/dev/null
unset DISPLAY WAYLAND_DISPLAY
exec scripts/session-services.sh --display -- python3 bench/desktop/run.py
