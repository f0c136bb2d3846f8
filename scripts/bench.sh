#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Blend benchmarks, one command:
#   scripts/bench.sh            host (Google Benchmark, pixman as the peer) and
#                               target (timing program under Wine, i686 and x86_64)
#   scripts/bench.sh host       host only; further arguments go to Google Benchmark
#   scripts/bench.sh target     target only; a further argument is the number of rounds
# Both time two settings: from memory (1920x1080, frames flushed from the
# caches before each run) and in the cache (1024x768, runs back to back, as a
# window's frames during a drag), each against its own read-2-write-1
# ceiling (the fastest of several copy loops, printed), the in-cache one also
# against the loops the engines had before. Each case's throughput and its
# ratios (to pixman on the host, to the ceilings on all). On the host, then
# pixman alone in a program of its own (the check of the benchmark's pixman
# figures), and the warm copy and blends by frame size (where the frames
# leave this machine's caches). Optimised builds without sanitizers, in
# build/bench-host, build/bench-win32 and build/bench-win64.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
which="${1:-all}"
case "$which" in host|target|all) [ $# -gt 0 ] && shift ;; *) which=all ;; esac
source "$root/scripts/bench_build.sh"
source "$root/scripts/xwine.sh"

if [ "$which" != target ]; then
  echo "==== host: orvane vs pixman vs the ceilings, from memory and in the cache"
  bench_build_host blend_bench pixman_timing cache_sweep
  # Repetitions in random order, so that each case's median spans the same
  # stretch of time as the others' (the machine's load drifts). Debian's
  # libbenchmark warns that it was built as DEBUG: that is the library's own
  # bookkeeping, outside the timed loops.
  "$root/build/bench-host/bench/blend_bench" --benchmark_repetitions=8 \
      --benchmark_enable_random_interleaving=true --benchmark_min_time=0.05 \
      --benchmark_report_aggregates_only=true "$@"
  echo
  echo "==== host: pixman alone, to check the benchmark's pixman/opaque figures (items_per_second)"
  "$root/build/bench-host/bench/pixman_timing"
  echo
  echo "==== host: where the frames leave the caches"
  "$root/build/bench-host/bench/cache_sweep"
fi

if [ "$which" != host ]; then
  for arch in $(bench_target_arches); do
    echo
    case "$arch" in win32) name=i686 ;; win64) name=x86_64 ;; esac
    echo "==== target ($name under Wine): orvane vs the ceilings, from memory and in the cache"
    bench_build_target "$arch" blend_timing
    # A console program: no X server needed, only a prefix of its own.
    xwine_prefix "$root/build/bench-$arch/wineprefix" "$arch"
    xwine "$root/build/bench-$arch/bench/blend_timing.exe" "$@"
    wineserver -k
  done
fi
