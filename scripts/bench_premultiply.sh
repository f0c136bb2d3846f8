#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Premultiply benchmark: a 1920x1080 frame in place, each engine against the
# plain loop and the read-1-write-1 memory ceiling, on the host and on both
# targets under Wine. Usage: scripts/bench_premultiply.sh [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-40}"
source "$root/scripts/bench_build.sh"
source "$root/scripts/xwine.sh"

bench_build_host premultiply_timing
echo "==== host"
"$root/build/bench-host/bench/premultiply_timing" "$rounds"

for arch in $(bench_target_arches); do
  echo
  case "$arch" in win32) name=i686 ;; win64) name=x86_64 ;; esac
  echo "==== target ($name under Wine)"
  bench_build_target "$arch" premultiply_timing
  # A console program: no X server needed, only a prefix of its own.
  xwine_prefix "$root/build/bench-$arch/wineprefix" "$arch"
  xwine "$root/build/bench-$arch/bench/premultiply_timing.exe" "$rounds"
  wineserver -k
done
