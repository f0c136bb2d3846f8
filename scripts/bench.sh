#!/usr/bin/env bash
# Blend benchmarks, one command:
#   scripts/bench.sh            host (Google Benchmark, pixman as the peer) and
#                               target (i686 timing program under Wine)
#   scripts/bench.sh host       host only; further arguments go to Google Benchmark
#   scripts/bench.sh target     target only; a further argument is the number of rounds
# Both print each case's throughput and its ratios (to pixman on the host, to
# the read-2-write-1 memory ceiling on both). Optimised builds without
# sanitizers, in build/bench-host and build/bench-win32.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
which="${1:-all}"
case "$which" in host|target|all) [ $# -gt 0 ] && shift ;; *) which=all ;; esac
jobs="$(nproc)"

"$root/scripts/deps.sh" libbenchmark-dev libpixman-1-dev pkg-config

if [ "$which" != target ]; then
  echo "==== host: orvane vs pixman vs memory ceiling"
  cmake -S "$root" -B "$root/build/bench-host" -DCMAKE_BUILD_TYPE=Release \
        -DORVANE_BENCH=ON -DORVANE_TESTS=OFF -DORVANE_SANITIZE=OFF >/dev/null
  cmake --build "$root/build/bench-host" -j "$jobs" --target blend_bench >/dev/null
  # Repetitions in random order, so that each case's median spans the same
  # stretch of time as the others' (the machine's load drifts). Debian's
  # libbenchmark warns that it was built as DEBUG: that is the library's own
  # bookkeeping, outside the timed loops.
  "$root/build/bench-host/bench/blend_bench" --benchmark_repetitions=8 \
      --benchmark_enable_random_interleaving=true --benchmark_min_time=0.05 \
      --benchmark_report_aggregates_only=true "$@"
fi

if [ "$which" != host ]; then
  echo
  echo "==== target (i686 under Wine): orvane vs memory ceiling"
  cmake -S "$root" -B "$root/build/bench-win32" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
        -DORVANE_BENCH=ON -DORVANE_TESTS=OFF >/dev/null
  cmake --build "$root/build/bench-win32" -j "$jobs" --target blend_timing >/dev/null
  # A console program: no X server needed, only a 32-bit prefix of its own.
  export WINEPREFIX="$root/build/bench-win32/wineprefix" WINEARCH=win32 WINEDEBUG=-all
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  wine "$root/build/bench-win32/bench/blend_timing.exe" "$@"
fi
