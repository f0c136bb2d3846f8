#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Region benchmarks: the run scan alone (every engine, the scan before the
# SIMD engines, the read passes of its ceiling over the same bytes) on the
# host and on both targets under Wine, and the whole CreateColorKeyRegion
# (scan plus ExtCreateRegion) under Wine.
# Usage: scripts/bench_shape.sh [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-31}"
source "$root/scripts/bench_build.sh"
source "$root/scripts/xwine.sh"

bench_build_host shape_scan_timing
echo "==== host"
"$root/build/bench-host/bench/shape/shape_scan_timing" "$rounds"

unset DISPLAY
for arch in $(bench_target_arches); do
  case "$arch" in win32) name=i686 ;; win64) name=x86_64 ;; esac
  bench_build_target "$arch" shape_scan_timing shape_region_timing
  echo
  echo "==== target ($name under Wine)"
  # The region calls need a running Wine with an X server (GDI lives there).
  xwine_start "$root/build/bench-$arch/wineprefix" 24 "$arch"
  xwine "$root/build/bench-$arch/bench/shape/shape_scan_timing.exe" "$rounds"
  xwine "$root/build/bench-$arch/bench/shape/shape_region_timing.exe" "$rounds"
  xwine_stop
done
