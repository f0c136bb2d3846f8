#!/usr/bin/env bash
# Region benchmarks: the run scan alone on the host and on the target, and
# the whole CreateColorKeyRegion (scan plus ExtCreateRegion) under Wine.
# Usage: scripts/bench_shape.sh [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-31}"
source "$root/scripts/bench_build.sh"
source "$root/scripts/xwine.sh"

bench_build_host shape_scan_timing
bench_build_target win32 shape_scan_timing shape_region_timing

echo "==== host"
"$root/build/bench-host/bench/shape/shape_scan_timing" "$rounds"

echo
echo "==== target (i686 under Wine)"
unset DISPLAY
# The region calls need a running Wine with an X server (GDI lives there).
xwine_start "$root/build/bench-win32/wineprefix"
wine "$root/build/bench-win32/bench/shape/shape_scan_timing.exe" "$rounds"
wine "$root/build/bench-win32/bench/shape/shape_region_timing.exe" "$rounds"
xwine_stop
