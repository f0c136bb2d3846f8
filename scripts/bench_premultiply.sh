#!/usr/bin/env bash
# Premultiply benchmark: a 1920x1080 frame in place, each engine against the
# plain loop and the read-1-write-1 memory ceiling, on the host and on the
# i686 target under Wine. Usage: scripts/bench_premultiply.sh [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-40}"
source "$root/scripts/bench_build.sh"
source "$root/scripts/xwine.sh"

bench_build_host premultiply_timing
bench_build_target premultiply_timing

echo "==== host"
"$root/build/bench-host/bench/premultiply_timing" "$rounds"

echo
echo "==== target (i686 under Wine)"
# A console program: no X server needed, only a 32-bit prefix of its own.
xwine_prefix "$root/build/bench-win32/wineprefix"
wine "$root/build/bench-win32/bench/premultiply_timing.exe" "$rounds"
